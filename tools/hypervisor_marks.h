// The marks that hypervisors leave on what they make, in one place for the
// judgement of a part and of the machine: the PCI vendors of their devices,
// the vendor and model strings and firmware revision of their disks, the
// names in their firmware tables and their CPUID signatures. Each lookup
// gives the hypervisor's name, or "" where the mark is not one of theirs.
#ifndef HWID_TOOLS_HYPERVISOR_MARKS_H
#define HWID_TOOLS_HYPERVISOR_MARKS_H

#include <string>

namespace hwid {

// From a PCI device's vendor and subsystem vendor as sysfs shows them
// ("0x1af4").
std::string HypervisorOfPciVendor(const std::string& Vendor, const std::string& SubsystemVendor);

// From a disk's vendor and model (as sysfs shows them, blanks trimmed).
std::string HypervisorOfDisk(const std::string& Vendor, const std::string& Model);

// From a disk's firmware revision (device/rev).
std::string HypervisorOfDiskRevision(const std::string& Revision);

// From a file of /sys/class/dmi/id ("sys_vendor", ...) and its value.
std::string HypervisorOfFirmware(const std::string& File, const std::string& Value);

// From the 12 bytes of CPUID leaf 0x40000000 (EBX, ECX, EDX).
std::string HypervisorOfCpuidSignature(const std::string& Signature);

// The files of /sys/class/dmi/id that HypervisorOfFirmware knows marks in.
extern const char* const FirmwareFiles[6];

}

#endif
