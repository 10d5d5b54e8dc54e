// Everything `hwid probe` finds out, collected once into one structure that
// the text and the JSON printers (probe_printers.h) both print: about the
// identity record, and about the machine identity, whose parts are judged
// by the library's own survey. Only reads.
#ifndef HWID_TOOLS_PROBE_REPORT_H
#define HWID_TOOLS_PROBE_REPORT_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "device_probe.h"
#include "identity_format.h"
#include "machine_parts.h"
#include "machine_kind.h"
#include "part_lifetime.h"

namespace hwid {

struct ProbeReport {
    std::vector<ProbeAnswer> Interfaces;   // the identity's interfaces, in record order
    std::vector<ProbeAnswer> Nodes;        // its drive nodes, in record order
    std::vector<OtherInterface> OtherInterfaces;
    std::vector<OtherDisk> OtherDisks;
    std::vector<PartLifetime> Lifetimes;   // the answering parts, interfaces first
    MachineFinding Container;
    MachineFinding VirtualMachine;
    std::vector<PartLifetime>::size_type Lasting = 0;  // lifetimes likely to last
    std::string Summary;                   // "Likely to last: N of M answering parts ..."
    // Every part that the machine identity considered, taken or left out,
    // in the survey's order, and how many it took of each kind (in the
    // order of identity_format::KindNames).
    std::vector<PartCandidate> MachineParts;
    std::array<std::size_t, identity_format::KindCount> TakenParts{};
};

// A candidate's value as the report shows it: an address as
// "AA:BB:CC:DD:EE:FF", a serial as its bytes, and nothing for the machine
// id, which systemd asks to keep confidential, since reports are passed on.
std::string ShownPartValue(const PartCandidate& Part);

// The name of a candidate's kind: "network address", "disk serial" or
// "machine id".
const char* MachinePartKindName(PartKind Kind);

// Asks the identity's parts as the identity does, reads what sysfs and
// procfs say about them and about this machine, and surveys the machine
// identity's parts as the library does.
ProbeReport CollectProbeReport();

}

#endif
