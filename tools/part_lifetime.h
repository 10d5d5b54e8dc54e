// What an answering part of the identity is and how long its value is likely
// to last: for an interface, how the kernel says its address was assigned
// and what kind of device it is; for a drive node, the disk's transport,
// vendor and model and whether a hypervisor made it up. Everything comes
// from sysfs under a root directory (kernel_files.h). Only reads.
#ifndef HWID_TOOLS_PART_LIFETIME_H
#define HWID_TOOLS_PART_LIFETIME_H

#include <string>
#include <vector>

#include "kernel_files.h"

namespace hwid {

struct PartLifetime {
    std::string Name;       // interface name or device node path
    bool Lasts = false;     // likely to keep its value on this machine
    std::string Verdict;
    std::vector<Fact> Facts;
};

// The interface Name of the current network namespace, whose index there is
// IfIndex (if_nametoindex) and which answered with Mac ("AA:BB:CC:DD:EE:FF").
// Sysfs shows the namespace it was mounted in; an interface whose index or
// address differs there is not described.
PartLifetime InterfaceLifetime(const std::string& Root, const std::string& Name,
                               unsigned IfIndex, const std::string& Mac);

// The disk behind the block device number Major:Minor, as node Name.
PartLifetime DriveLifetime(const std::string& Root, const std::string& Name,
                           unsigned Major, unsigned Minor);

// The hypervisor that gives its emulated disks this vendor and model (as
// sysfs shows them, blanks trimmed), or "" for none known.
std::string HypervisorOfDisk(const std::string& Vendor, const std::string& Model);

}

#endif
