// The network interfaces' candidates for the machine identity: each
// physical interface's permanent address, whatever the interface is called.
#ifndef HWID_NETWORK_PARTS_H
#define HWID_NETWORK_PARTS_H

#include <string>
#include <vector>

#include "machine_parts.h"

namespace hwid {

// Appends a candidate for each interface under Root's /sys/class/net, by
// name, asking Permanent for the permanent addresses.
void SurveyNetworkInterfaces(const std::string& Root, PermanentAddressReader Permanent,
                             std::vector<PartCandidate>& Candidates);

}

#endif
