// Everything `hwid probe` finds out, collected once into one structure that
// the text and the JSON printers (probe_printers.h) both print. Only reads.
#ifndef HWID_TOOLS_PROBE_REPORT_H
#define HWID_TOOLS_PROBE_REPORT_H

#include <string>
#include <vector>

#include "device_probe.h"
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
};

// Asks the identity's parts as the identity does and reads what sysfs and
// procfs say about them and about this machine.
ProbeReport CollectProbeReport();

}

#endif
