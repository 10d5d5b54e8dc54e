// The hypervisors' marks as tables, and lookups in them.
#include "hypervisor_marks.h"

#include <strings.h>

#include <cstring>

namespace hwid {

namespace {

bool StartsWith(const std::string& Text, const char* Start)
{
    return Text.compare(0, strlen(Start), Start) == 0;
}

// PCI vendor IDs that only hypervisors' devices carry. QEMU gives its
// emulated devices (an e1000, an AHCI controller) the real maker's vendor
// but its own subsystem vendor, 0x1af4, unless told otherwise.
struct PciMark {
    const char* Vendor;
    const char* Hypervisor;
};
const PciMark PciVendors[] = {
    { "0x1af4", "virtio" },
    { "0x1b36", "QEMU" },
    { "0x15ad", "VMware" },
    { "0x80ee", "VirtualBox" },
    { "0x5853", "Xen" },
    { "0x1ab8", "Parallels" },
};
const PciMark PciSubsystemVendors[] = {
    { "0x1af4", "QEMU" },
    { "0x15ad", "VMware" },
    { "0x80ee", "VirtualBox" },
    { "0x5853", "Xen" },
    { "0x1ab8", "Parallels" },
};

// The disks that hypervisors emulate, by the vendor and model strings they
// give them (SCSI INQUIRY, or ATA IDENTIFY through libata, whose vendor is
// "ATA"). An empty field matches anything; a model matches by its start,
// since hypervisors append a version or a size.
struct DiskMark {
    const char* Vendor;
    const char* ModelStart;
    const char* Hypervisor;
};
const DiskMark DiskMarks[] = {
    { "QEMU", "", "QEMU" },
    { "", "QEMU HARDDISK", "QEMU" },
    { "VBOX", "", "VirtualBox" },
    { "", "VBOX HARDDISK", "VirtualBox" },
    { "VMware", "", "VMware" },
    { "VMware,", "", "VMware" },
    { "", "VMware Virtual", "VMware" },
    { "Msft", "Virtual Disk", "Hyper-V" },
    { "Google", "PersistentDisk", "Google Compute Engine" },
};

// The firmware names that hypervisors give their guests, by the DMI file
// and how its value starts. QEMU names its machine types "Standard PC (…)"
// whatever maker the SMBIOS tables are told to name.
struct FirmwareMark {
    const char* File;
    const char* ValueStart;
    const char* Hypervisor;
};
const FirmwareMark FirmwareMarks[] = {
    { "sys_vendor", "QEMU", "QEMU" },
    { "product_name", "Standard PC (", "QEMU" },
    { "board_name", "Standard PC (", "QEMU" },
    { "chassis_vendor", "QEMU", "QEMU" },
    { "product_name", "KVM", "KVM" },
    { "sys_vendor", "innotek GmbH", "VirtualBox" },
    { "product_name", "VirtualBox", "VirtualBox" },
    { "sys_vendor", "VMware", "VMware" },
    { "product_name", "VMware", "VMware" },
    { "product_name", "Virtual Machine", "Hyper-V" },
    { "sys_vendor", "Xen", "Xen" },
    { "product_name", "HVM domU", "Xen" },
    { "sys_vendor", "Amazon EC2", "Amazon EC2" },
    { "sys_vendor", "Google", "Google Compute Engine" },
    { "product_name", "OpenStack", "OpenStack" },
    { "sys_vendor", "Parallels", "Parallels" },
    { "board_vendor", "Parallels", "Parallels" },
    { "sys_vendor", "BHYVE", "bhyve" },
    { "sys_vendor", "Bochs", "Bochs" },
};

struct CpuidMark {
    const char* Signature;  // 12 bytes
    const char* Hypervisor;
};
const CpuidMark CpuidMarks[] = {
    { "KVMKVMKVM\0\0\0", "KVM" },
    { "Linux KVM Hv", "KVM" },
    { "TCGTCGTCGTCG", "QEMU" },
    { "Microsoft Hv", "Hyper-V" },
    { "VMwareVMware", "VMware" },
    { "XenVMMXenVMM", "Xen" },
    { "VBoxVBoxVBox", "VirtualBox" },
    { "bhyve bhyve ", "bhyve" },
    { "prl hyperv  ", "Parallels" },
    { " lrpepyh  vr", "Parallels" },
    { "ACRNACRNACRN", "ACRN" },
};

}

const char* const FirmwareFiles[6] = { "sys_vendor", "product_name", "board_vendor", "board_name",
                                       "chassis_vendor", "bios_vendor" };

std::string HypervisorOfPciVendor(const std::string& Vendor, const std::string& SubsystemVendor)
{
    for (const PciMark& Mark : PciVendors)
        if (strcasecmp(Vendor.c_str(), Mark.Vendor) == 0)
            return Mark.Hypervisor;
    for (const PciMark& Mark : PciSubsystemVendors)
        if (strcasecmp(SubsystemVendor.c_str(), Mark.Vendor) == 0)
            return Mark.Hypervisor;
    return "";
}

std::string HypervisorOfDisk(const std::string& Vendor, const std::string& Model)
{
    for (const DiskMark& Disk : DiskMarks)
        if ((Disk.Vendor[0] == '\0' || Vendor == Disk.Vendor) && StartsWith(Model, Disk.ModelStart))
            return Disk.Hypervisor;
    return "";
}

std::string HypervisorOfDiskRevision(const std::string& Revision)
{
    // QEMU's IDE, AHCI and SCSI disks report the version of the machine
    // type's hardware, "2.5+" for every machine type since QEMU 2.5.
    return Revision == "2.5+" ? "QEMU" : "";
}

std::string HypervisorOfFirmware(const std::string& File, const std::string& Value)
{
    for (const FirmwareMark& Mark : FirmwareMarks)
        if (File == Mark.File && StartsWith(Value, Mark.ValueStart))
            return Mark.Hypervisor;
    return "";
}

std::string HypervisorOfCpuidSignature(const std::string& Signature)
{
    for (const CpuidMark& Mark : CpuidMarks)
        if (Signature == std::string(Mark.Signature, 12))
            return Mark.Hypervisor;
    return "";
}

}
