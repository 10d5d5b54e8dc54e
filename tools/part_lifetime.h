// The one judgement of what an answering part of the identity is and how
// long its value is likely to last. It rests on the kernel's own facts
// first: an interface's permanent address, the interface it takes its
// address from (a bridge's port, a bond, a VLAN's or ipvlan's lower
// device), the bus and PCI vendor and subsystem of the device behind it;
// a disk's transport, controller, firmware revision and `removable`, found
// through the device number behind its node. Names and strings come after.
// Everything comes from sysfs under a root directory (kernel_files.h) and
// from what the caller asked the kernel. Only reads.
#ifndef HWID_TOOLS_PART_LIFETIME_H
#define HWID_TOOLS_PART_LIFETIME_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "kernel_files.h"

namespace hwid {

// What is behind a part.
enum class HardwareKind {
    Physical,  // hardware of this machine
    Emulated,  // made by a hypervisor: emulated or paravirtual
    Virtual,   // made by software on this machine: a bridge, bond, veth, tun…
    Unknown,
};

// Where an interface's address comes from.
enum class AddressOrigin {
    Permanent,           // the device's own
    SetBackToPermanent,  // set by software to the device's own
    Set,                 // set by software to another
    Random,              // drawn when the interface was created
    Inherited,           // copied from another interface
    None,                // zeros: no hardware address
    Unknown,
};

const char* HardwareKindName(HardwareKind Kind);
const char* AddressOriginName(AddressOrigin Origin);

struct PartLifetime {
    std::string Name;       // interface name or device node path
    bool IsInterface = false;
    std::string Value;      // the address or serial read; one value is one part
    std::string Disk;       // a node's disk in sysfs; one disk is one part
    HardwareKind Kind = HardwareKind::Unknown;
    AddressOrigin Origin = AddressOrigin::Unknown;  // interfaces only
    std::string InheritedFrom;  // the interface whose address it carries
    bool Removable = false;
    std::string SharedDefault;  // the default that many machines share, named
    bool Lasts = false;     // likely to keep its value on this machine
    std::string Verdict;
    std::vector<Fact> Facts;
};

// An interface's permanent address by name ("AA:BB:CC:DD:EE:FF",
// ETHTOOL_GPERMADDR), or "" where the kernel keeps none.
using PermanentAddressLookup = std::function<std::string(const std::string& Name)>;

// The interface Name of the current network namespace, whose index there is
// IfIndex (if_nametoindex) and which answered with Mac. Sysfs shows the
// namespace it was mounted in; an interface whose index or address differs
// there is not described. Hypervisor is the machine's (FindVirtualMachine),
// "" on none: a part's verdict does not contradict the machine's.
PartLifetime InterfaceLifetime(const std::string& Root, const std::string& Name, unsigned IfIndex,
                               const std::string& Mac, const PermanentAddressLookup& Permanent,
                               const std::string& Hypervisor);

// The disk behind the block device number Major:Minor, as node Name, which
// answered with Serial.
PartLifetime DriveLifetime(const std::string& Root, const std::string& Name, unsigned Major, unsigned Minor,
                           const std::string& Serial, const std::string& Hypervisor);

// Adds to each part that repeats an earlier one (the same disk through
// another node, the same address on another interface) a fact that says
// so; such a part does not count again.
void MarkRepeats(std::vector<PartLifetime>& Parts);

// The parts likely to last, each disk and each address counted once.
std::size_t CountLasting(const std::vector<PartLifetime>& Parts);

}

#endif
