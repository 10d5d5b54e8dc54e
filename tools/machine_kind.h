// Whether this machine is a container or a virtual machine. A container is
// told by the namespaces this process is in (against the kernel's initial
// ones and PID 1's) and by what runtimes leave in PID 1's environment and
// cgroup and in files; a file alone, which an image may carry along, does
// not make one. A virtual machine is told by every sign a guest can read
// without root: the firmware's names, the CPUID hypervisor leaf, QEMU's
// firmware configuration device and the PCI vendors of the devices. Each
// sign is shown with what it said, and what could not be read is named.
// Everything comes from files under a root directory (kernel_files.h) and
// from the processor. Only reads.
#ifndef HWID_TOOLS_MACHINE_KIND_H
#define HWID_TOOLS_MACHINE_KIND_H

#include <string>
#include <vector>

#include "kernel_files.h"

namespace hwid {

struct MachineFinding {
    std::string Verdict;       // e.g. "Docker", "QEMU", or "none found"
    bool Found = false;
    std::string Hypervisor;    // of a virtual machine found: the first name its signs gave
    std::vector<Fact> Facts;   // each sign with what it said, and sources that could not be read
};

// What the processor says of a hypervisor (x86 CPUID): bit 31 of leaf 1's
// ECX and, where it is set, the signature of leaf 0x40000000.
struct CpuidReading {
    bool Available = false;    // an x86 processor
    bool HypervisorBit = false;
    std::string Signature;     // 12 bytes
};

CpuidReading ReadCpuid();

MachineFinding FindContainer(const std::string& Root);
MachineFinding FindVirtualMachine(const std::string& Root, const CpuidReading& Cpu);

}

#endif
