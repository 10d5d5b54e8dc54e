// The network interfaces' candidates for the machine identity: each
// physical interface's permanent address, whatever the interface is called.
// What sysfs says about an interface is read here once, for the library and
// for `hwid probe`'s judgement of the same interfaces.
#ifndef HWID_NETWORK_PARTS_H
#define HWID_NETWORK_PARTS_H

#include <string>
#include <vector>

#include "machine_parts.h"

namespace hwid {

// What the kernel's addr_assign_type values mean: "permanent" (0),
// "random" (1), "stolen" from another interface (2), "set" by software (3),
// else "not one the kernel defines".
const char* AddressAssignmentName(int Type);

// The device behind the interface Name, its `device` link under
// /sys/class/net resolved inside Root, into Device as on the machine. An
// interface without one is made by software (a bridge, veth, tun or tap,
// dummy, bond, VLAN, macvlan and the like): false.
bool InterfaceDevice(const std::string& Root, const std::string& Name, std::string& Device);

// Appends a candidate for each interface under Root's /sys/class/net, by
// name, asking Permanent for the permanent addresses.
void SurveyNetworkInterfaces(const std::string& Root, PermanentAddressReader Permanent,
                             std::vector<PartCandidate>& Candidates);

}

#endif
