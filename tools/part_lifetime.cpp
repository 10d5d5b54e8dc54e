// Reads what an answering interface or drive node is, from sysfs, and judges
// from that how long its value is likely to last.
#include "part_lifetime.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "kernel_files.h"

namespace hwid {

namespace {

// The disks that hypervisors emulate, by the vendor and model strings they
// give them (SCSI INQUIRY, or ATA IDENTIFY through libata, whose vendor is
// "ATA"). An empty field matches anything; a model matches by its start,
// since hypervisors append a version or a size.
struct HypervisorDisk {
    const char* Vendor;
    const char* ModelStart;
    const char* Hypervisor;
};
const HypervisorDisk HypervisorDisks[] = {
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

bool StartsWith(const std::string& Text, const char* Start)
{
    return Text.compare(0, strlen(Start), Start) == 0;
}

std::string AddressAssignment(int Type)
{
    switch (Type) {
    case 0: return "permanent";
    case 1: return "random";
    case 2: return "stolen";
    case 3: return "set";
    default: return "not one the kernel defines";
    }
}

std::string LinkTypeName(const std::string& Type)
{
    if (Type == "1")
        return Type + " (Ethernet)";
    if (Type == "65534")
        return Type + " (no link layer)";
    return Type;
}

// DEVTYPE= from a uevent file, or "".
std::string UeventDevType(const std::string& Uevent)
{
    const std::string Key = "DEVTYPE=";
    std::string::size_type Start = 0;
    while (Start < Uevent.size()) {
        std::string::size_type End = Uevent.find('\n', Start);
        if (End == std::string::npos)
            End = Uevent.size();
        if (Uevent.compare(Start, Key.size(), Key) == 0)
            return Uevent.substr(Start + Key.size(), End - Start - Key.size());
        Start = End + 1;
    }
    return "";
}

// What kind of device the interface in Dir (as on the machine) is; Physical when hardware (a
// bus device with its driver) is behind it.
std::string InterfaceDevice(const std::string& Root, const std::string& Dir, bool& Physical)
{
    Physical = false;
    std::string Value;
    int Error;
    if (PathExistsUnder(Root, Dir + "/device")) {
        Physical = true;
        const std::string Driver = LinkTargetNameUnder(Root, Dir + "/device/driver");
        return Driver.empty() ? "physical, no driver bound" : "physical, driver " + Driver;
    }
    if (ReadKernelValueUnder(Root, Dir + "/tun_flags", Value, Error)) {
        // IFF_TUN 0x0001, IFF_TAP 0x0002 (linux/if_tun.h).
        const unsigned long Flags = strtoul(Value.c_str(), nullptr, 0);
        return (Flags & 0x2) != 0 ? "virtual: tap" : "virtual: tun";
    }
    if (PathExistsUnder(Root, Dir + "/bridge"))
        return "virtual: bridge";
    if (PathExistsUnder(Root, Dir + "/bonding"))
        return "virtual: bond";
    std::string Uevent;
    if (ReadKernelFileUnder(Root, Dir + "/uevent", Uevent, Error)) {
        const std::string DevType = UeventDevType(Uevent);
        if (!DevType.empty())
            return "virtual: " + DevType;
    }
    // A veth reports its peer's index as iflink; macvlan and ipvlan report
    // the device they sit on, which sysfs also links as lower_NAME.
    std::string IfIndex, IfLink;
    if (ReadKernelValueUnder(Root, Dir + "/ifindex", IfIndex, Error)
        && ReadKernelValueUnder(Root, Dir + "/iflink", IfLink, Error) && IfIndex != IfLink)
        return "virtual: veth, macvlan or the like (linked to interface " + IfLink + ")";
    return "virtual, no device behind it (dummy or the like)";
}

std::string AddressVerdict(int Type, bool Physical, bool AllZeros, bool& Lasts)
{
    Lasts = false;
    if (AllZeros)
        return "no address of its own: the same zeros on every machine";
    switch (Type) {
    case 0:
        if (Physical) {
            Lasts = true;
            return "permanent address of a physical device";
        }
        return "fixed by the software that creates the interface: lasts as long as it is created the same way";
    case 1: return "random: changes whenever the interface is created";
    case 2: return "taken from another interface: changes with that interface or its membership";
    case 3: return "set by software: lasts as long as whatever sets it";
    default: return "not known: the kernel reports an address assignment it does not define";
    }
}

enum class Transport { Unknown, Ata, Scsi, Usb, Virtio, Xen, Nvme };

const char* TransportName(Transport Kind)
{
    switch (Kind) {
    case Transport::Ata: return "ATA";
    case Transport::Scsi: return "SCSI";
    case Transport::Usb: return "USB";
    case Transport::Virtio: return "virtio";
    case Transport::Xen: return "Xen";
    case Transport::Nvme: return "NVMe";
    default: return "unknown";
    }
}

bool NameThenDigit(const std::string& Component, const char* Name)
{
    const std::string::size_type Length = strlen(Name);
    return Component.compare(0, Length, Name) == 0 && Component.size() > Length
        && Component[Length] >= '0' && Component[Length] <= '9';
}

// The transport from the disk's device path, e.g. .../ata1/host0/target0:0:0/
// 0:0:0:0/block/sda. A USB disk is a SCSI disk too, and virtio-scsi one on
// a virtio device, so the bus nearer the machine wins.
Transport TransportOfPath(const std::string& DevicePath)
{
    Transport Found = Transport::Unknown;
    std::string::size_type Start = 0;
    while (Start < DevicePath.size()) {
        std::string::size_type End = DevicePath.find('/', Start);
        if (End == std::string::npos)
            End = DevicePath.size();
        const std::string Component = DevicePath.substr(Start, End - Start);
        Start = End + 1;
        if (NameThenDigit(Component, "usb"))
            return Transport::Usb;
        if (NameThenDigit(Component, "virtio"))
            return Transport::Virtio;
        if (Component.compare(0, 4, "vbd-") == 0)
            return Transport::Xen;
        if (NameThenDigit(Component, "nvme"))
            return Transport::Nvme;
        if (NameThenDigit(Component, "ata") || NameThenDigit(Component, "ide"))
            Found = Transport::Ata;
        else if (NameThenDigit(Component, "host") && Found == Transport::Unknown)
            Found = Transport::Scsi;
    }
    return Found;
}

}

std::string HypervisorOfDisk(const std::string& Vendor, const std::string& Model)
{
    for (const HypervisorDisk& Disk : HypervisorDisks)
        if ((Disk.Vendor[0] == '\0' || Vendor == Disk.Vendor) && StartsWith(Model, Disk.ModelStart))
            return Disk.Hypervisor;
    return "";
}

PartLifetime InterfaceLifetime(const std::string& Root, const std::string& Name,
                               unsigned IfIndex, const std::string& Mac)
{
    PartLifetime Part;
    Part.Name = Name;
    const std::string Dir = "/sys/class/net/" + Name;
    std::string Value;
    int Error;
    if (!ReadKernelValueUnder(Root, Dir + "/ifindex", Value, Error)) {
        Part.Facts.push_back({ "sysfs", "/sys/class/net/" + Name + " " + Unreadable(Error) });
        Part.Verdict = "not known: sysfs does not show this interface (mounted in another network namespace?)";
        return Part;
    }
    const bool AllZeros = Mac == "00:00:00:00:00:00";
    // Sysfs shows no address at all where the link layer has none (tun),
    // and the request then answers with zeros.
    std::string Address;
    if (!ReadKernelValueUnder(Root, Dir + "/address", Address, Error))
        Address.clear();
    const bool SameAddress = Address.empty() ? AllZeros : strcasecmp(Address.c_str(), Mac.c_str()) == 0;
    if (Value != std::to_string(IfIndex) || !SameAddress) {
        Part.Facts.push_back({ "ifindex", Value + " in sysfs, " + std::to_string(IfIndex) + " here" });
        Part.Facts.push_back({ "address", (Address.empty() ? "none" : Address) + " in sysfs, " + Mac + " here" });
        Part.Verdict = "not known: sysfs shows another network namespace's interface of this name";
        return Part;
    }
    bool Physical;
    const std::string Device = InterfaceDevice(Root, Dir, Physical);
    const bool AssignmentKnown = ReadKernelValueUnder(Root, Dir + "/addr_assign_type", Value, Error);
    int Assignment = -1;
    if (AssignmentKnown) {
        Assignment = atoi(Value.c_str());
        Part.Facts.push_back({ "addr_assign_type", Value + " (" + AddressAssignment(Assignment) + ")" });
    } else {
        Part.Facts.push_back({ "addr_assign_type", Unreadable(Error) });
    }
    Part.Facts.push_back({ "device", Device });
    if (ReadKernelValueUnder(Root, Dir + "/type", Value, Error))
        Part.Facts.push_back({ "type", LinkTypeName(Value) });
    if (AssignmentKnown || AllZeros)
        Part.Verdict = AddressVerdict(Assignment, Physical, AllZeros, Part.Lasts);
    else
        Part.Verdict = "not known: the kernel does not say how the address was assigned";
    return Part;
}

PartLifetime DriveLifetime(const std::string& Root, const std::string& Name,
                           unsigned Major, unsigned Minor)
{
    PartLifetime Part;
    Part.Name = Name;
    const std::string Number = std::to_string(Major) + ":" + std::to_string(Minor);
    std::string Disk;
    int Error;
    if (!ResolveUnderRoot(Root, "/sys/dev/block/" + Number, Disk, Error)) {
        Part.Facts.push_back({ "sysfs", "/sys/dev/block/" + Number + " " + Unreadable(Error) });
        Part.Verdict = "not known: sysfs does not show the disk behind this node";
        return Part;
    }
    // A node of a partition: the drive's attributes are its disk's.
    if (PathExists(UnderRoot(Root, Disk + "/partition")))
        Disk.erase(Disk.find_last_of('/'));
    Part.Facts.push_back({ "sysfs", Disk });
    const Transport Kind = TransportOfPath(Disk);
    Part.Facts.push_back({ "transport", TransportName(Kind) });
    std::string Vendor, Model;
    if (ReadKernelValueUnder(Root, Disk + "/device/vendor", Vendor, Error))
        Part.Facts.push_back({ "vendor", Vendor });
    if (ReadKernelValueUnder(Root, Disk + "/device/model", Model, Error))
        Part.Facts.push_back({ "model", Model });

    std::string Hypervisor = HypervisorOfDisk(Vendor, Model);
    if (Hypervisor.empty() && (Kind == Transport::Virtio || Kind == Transport::Xen))
        Hypervisor = TransportName(Kind);
    if (!Hypervisor.empty()) {
        Part.Verdict = "serial chosen by the hypervisor (" + Hypervisor
            + "): lasts as long as the virtual machine's configuration keeps it";
    } else if (Kind == Transport::Usb) {
        Part.Verdict = "serial of a USB disk: answers only while it is plugged in";
    } else if (Kind == Transport::Ata || Kind == Transport::Scsi) {
        Part.Verdict = "serial of a physical drive";
        Part.Lasts = true;
    } else {
        Part.Verdict = "not known: sysfs does not say how this disk is attached";
    }
    return Part;
}

}
