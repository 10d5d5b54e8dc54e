// Whether this machine is a container or a virtual machine, from the marks
// that container runtimes leave and the firmware names and CPU flag that
// hypervisors give their guests, under a root directory (kernel_files.h).
// Says what it found and what it could not read; claims nothing without
// evidence. Only reads.
#ifndef HWID_TOOLS_MACHINE_KIND_H
#define HWID_TOOLS_MACHINE_KIND_H

#include <string>
#include <vector>

#include "kernel_files.h"

namespace hwid {

struct MachineFinding {
    std::string Verdict;       // e.g. "Docker", "QEMU", or "none found"
    bool Found = false;
    std::vector<Fact> Facts;   // evidence found, and sources that could not be read
};

MachineFinding FindContainer(const std::string& Root);
MachineFinding FindVirtualMachine(const std::string& Root);

}

#endif
