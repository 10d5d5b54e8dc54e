// Judges what an answering interface or drive node is, and how long its
// value is likely to last, from sysfs, the permanent address the kernel
// keeps and the hypervisor the machine was found to run on.
#include "part_lifetime.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "hypervisor_marks.h"
#include "sysfs_facts.h"

namespace hwid {

namespace {

// An interface whose address comes from another is judged through that one,
// up to this many steps (a VLAN on a bridge on a bond port is three).
const int MaxInheritance = 4;

std::string ValueUnder(const std::string& Root, const std::string& Path)
{
    std::string Value;
    int Error;
    return ReadKernelValueUnder(Root, Path, Value, Error) ? Value : "";
}

bool SameAddress(const std::string& A, const std::string& B)
{
    return !A.empty() && strcasecmp(A.c_str(), B.c_str()) == 0;
}

bool IsZeroAddress(const std::string& Mac)
{
    return Mac.find_first_not_of("0:") == std::string::npos;
}

// The components of a sysfs path, e.g. "devices", "pci0000:00", "0000:00:03.0".
std::vector<std::string> Components(const std::string& Path)
{
    std::vector<std::string> Parts;
    std::string::size_type Start = 0;
    while (Start < Path.size()) {
        std::string::size_type End = Path.find('/', Start);
        if (End == std::string::npos)
            End = Path.size();
        if (End > Start)
            Parts.push_back(Path.substr(Start, End - Start));
        Start = End + 1;
    }
    return Parts;
}

bool NameThenDigit(const std::string& Component, const char* Name)
{
    const std::string::size_type Length = strlen(Name);
    return Component.compare(0, Length, Name) == 0 && Component.size() > Length
        && Component[Length] >= '0' && Component[Length] <= '9';
}

// A PCI device's name in sysfs: domain:bus:slot.function, "0000:00:1f.2".
bool IsPciAddress(const std::string& Component)
{
    if (Component.size() != 12 || Component[4] != ':' || Component[7] != ':' || Component[10] != '.')
        return false;
    for (std::string::size_type i = 0; i < Component.size(); ++i)
        if (i != 4 && i != 7 && i != 10 && !isxdigit(static_cast<unsigned char>(Component[i])))
            return false;
    return true;
}

bool HasComponent(const std::string& Path, const char* Name)
{
    for (const std::string& Component : Components(Path))
        if (NameThenDigit(Component, Name))
            return true;
    return false;
}

// The PCI device nearest to Device on its path: the device itself, the
// function a virtio device sits on, or a disk's controller.
std::string PciAncestor(const std::string& Device)
{
    std::string Path, Found;
    for (const std::string& Component : Components(Device)) {
        Path += "/" + Component;
        if (IsPciAddress(Component))
            Found = Path;
    }
    return Found;
}

std::string WithoutHexPrefix(const std::string& Id)
{
    return Id.compare(0, 2, "0x") == 0 ? Id.substr(2) : Id;
}

// What the hardware behind an interface or disk is, from its bus, the PCI
// device it is on and where it lies.
struct Hardware {
    HardwareKind Kind = HardwareKind::Physical;
    std::string Hypervisor;  // who made it, when a hypervisor did
    bool Paravirtual = false;
    bool Removable = false;  // on a USB bus
};

Hardware ExamineHardware(const std::string& Root, const std::string& Device, std::vector<Fact>& Facts)
{
    Hardware Found;
    const std::string Bus = LinkTargetNameUnder(Root, Device + "/subsystem");
    if (!Bus.empty())
        Facts.push_back({ "bus", Bus });
    const std::string Pci = PciAncestor(Device);
    if (!Pci.empty()) {
        const std::string Vendor = ValueUnder(Root, Pci + "/vendor");
        const std::string SubsystemVendor = ValueUnder(Root, Pci + "/subsystem_vendor");
        Facts.push_back({ "PCI", WithoutHexPrefix(Vendor) + ":" + WithoutHexPrefix(ValueUnder(Root, Pci + "/device"))
                              + ", subsystem " + WithoutHexPrefix(SubsystemVendor) + ":"
                              + WithoutHexPrefix(ValueUnder(Root, Pci + "/subsystem_device")) });
        Found.Hypervisor = HypervisorOfPciVendor(Vendor, SubsystemVendor);
    }
    if (Bus == "virtio" || HasComponent(Device, "virtio")) {
        Found.Paravirtual = true;
        if (Found.Hypervisor.empty())
            Found.Hypervisor = "virtio";
    } else if (Bus == "xen" || Device.find("/vbd-") != std::string::npos || Device.find("/vif-") != std::string::npos) {
        Found.Paravirtual = true;
        Found.Hypervisor = "Xen";
    } else if (Bus == "vmbus" || Device.find("/VMBUS:") != std::string::npos) {
        Found.Paravirtual = true;
        Found.Hypervisor = "Hyper-V";
    }
    Found.Removable = IsOnUsbBus(Device);
    if (!Found.Hypervisor.empty())
        Found.Kind = HardwareKind::Emulated;
    return Found;
}

// --- interfaces -----------------------------------------------------------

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

// What kind of software device the interface in Dir (as on the machine) is.
std::string VirtualDevice(const std::string& Root, const std::string& Dir)
{
    std::string Value;
    int Error;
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

std::vector<std::string> Words(const std::string& Text)
{
    std::vector<std::string> Found;
    std::string::size_type Start = 0;
    while ((Start = Text.find_first_not_of(" \t\n", Start)) != std::string::npos) {
        const std::string::size_type End = Text.find_first_of(" \t\n", Start);
        Found.push_back(Text.substr(Start, End - Start));
        Start = End;
    }
    return Found;
}

// The interface whose address the interface in Dir carries, or "": a bond
// port carries its bond's (bonding_slave/perm_hwaddr keeps its own), a bond
// the port's it took, a bridge the port's it took, a VLAN, ipvlan or macsec
// its lower device's. An address set by hand is no one's but its setter's.
std::string AddressSource(const std::string& Root, const std::string& Dir, const std::string& Mac, bool SetByHand,
                          std::vector<Fact>& Facts)
{
    const std::string OwnAddress = ValueUnder(Root, Dir + "/bonding_slave/perm_hwaddr");
    if (!OwnAddress.empty()) {
        Facts.push_back({ "bonding_slave/perm_hwaddr", OwnAddress });
        if (!SameAddress(OwnAddress, Mac))
            return LinkTargetNameUnder(Root, Dir + "/master");
    }
    if (SetByHand)
        return "";
    if (PathExistsUnder(Root, Dir + "/bonding"))
        for (const std::string& Port : Words(ValueUnder(Root, Dir + "/bonding/slaves")))
            if (SameAddress(ValueUnder(Root, "/sys/class/net/" + Port + "/bonding_slave/perm_hwaddr"), Mac))
                return Port;
    for (const std::string& Port : ListDirectoryUnder(Root, Dir + "/brif"))
        if (SameAddress(ValueUnder(Root, "/sys/class/net/" + Port + "/address"), Mac))
            return Port;
    for (const std::string& Entry : ListDirectoryUnder(Root, Dir))
        if (Entry.compare(0, 6, "lower_") == 0
            && SameAddress(ValueUnder(Root, "/sys/class/net/" + Entry.substr(6) + "/address"), Mac))
            return Entry.substr(6);
    return "";
}

// QEMU gives NICs started without an address 52:54:00:12:34:56, the next
// one :57 and so on: the same on every such virtual machine.
std::string SharedDefaultAddress(const std::string& Mac)
{
    if (Mac.size() != 17 || strncasecmp(Mac.c_str(), "52:54:00:12:34:", 15) != 0)
        return "";
    const unsigned long Last = strtoul(Mac.c_str() + 15, nullptr, 16);
    return Last >= 0x56 ? "QEMU's default address" : "";
}

PartLifetime JudgeInterface(const std::string& Root, const std::string& Name, const std::string& Mac,
                            const PermanentAddressLookup& Permanent, const std::string& Hypervisor, int Depth)
{
    PartLifetime Part;
    Part.Name = Name;
    Part.IsInterface = true;
    Part.Value = Mac;
    const std::string Dir = "/sys/class/net/" + Name;
    std::string Value;
    int Error;
    int Assignment = -1;
    if (ReadKernelValueUnder(Root, Dir + "/addr_assign_type", Value, Error)) {
        Assignment = ParseAddressAssignment(Value);
        Part.Facts.push_back({ "addr_assign_type", Value + " (" + AddressAssignmentName(Assignment) + ")" });
    } else {
        Part.Facts.push_back({ "addr_assign_type", Unreadable(Error) });
    }
    const std::string OwnAddress = Permanent ? Permanent(Name) : "";
    const bool KeepsOwnAddress = !OwnAddress.empty() && !IsZeroAddress(OwnAddress);
    if (KeepsOwnAddress)
        Part.Facts.push_back({ "permanent address", OwnAddress });

    Hardware Behind;
    std::string Device;
    if (InterfaceDevice(Root, Name, Device)) {
        std::vector<Fact> DeviceFacts;
        Behind = ExamineHardware(Root, Device, DeviceFacts);
        const std::string Driver = LinkTargetNameUnder(Root, Dir + "/device/driver");
        const std::string Kind = Behind.Paravirtual ? "paravirtual (" + Behind.Hypervisor + ")"
            : Behind.Kind == HardwareKind::Emulated ? "emulated by " + Behind.Hypervisor
            : Behind.Removable ? "physical, on USB" : "physical";
        Part.Facts.push_back({ "device", Kind + (Driver.empty() ? ", no driver bound" : ", driver " + Driver) });
        Part.Facts.insert(Part.Facts.end(), DeviceFacts.begin(), DeviceFacts.end());
        Part.Kind = Behind.Kind;
        Part.Removable = Behind.Removable;
    } else {
        Part.Facts.push_back({ "device", VirtualDevice(Root, Dir) });
        Part.Kind = HardwareKind::Virtual;
    }
    if (ReadKernelValueUnder(Root, Dir + "/type", Value, Error))
        Part.Facts.push_back({ "type", LinkTypeName(Value) });

    const bool AllZeros = IsZeroAddress(Mac);
    const std::string Source = AllZeros ? "" : AddressSource(Root, Dir, Mac, Assignment == AssignedSet, Part.Facts);
    Part.SharedDefault = SharedDefaultAddress(Mac);
    if (AllZeros) {
        Part.Origin = AddressOrigin::None;
        Part.Verdict = "no address of its own: the same zeros on every machine";
        return Part;
    }
    if (!Source.empty()) {
        Part.Origin = AddressOrigin::Inherited;
        Part.InheritedFrom = Source;
        Part.Facts.push_back({ "taken from", Source });
        if (Depth >= MaxInheritance) {
            Part.Verdict = "taken from " + Source + ", which takes its address from yet others: not judged further";
            return Part;
        }
        const PartLifetime From = JudgeInterface(Root, Source, Mac, Permanent, Hypervisor, Depth + 1);
        Part.Lasts = From.Lasts;
        Part.SharedDefault = From.SharedDefault;
        Part.Verdict = "taken from " + Source + ": " + From.Verdict;
        return Part;
    }
    if (KeepsOwnAddress) {
        if (SameAddress(OwnAddress, Mac))
            Part.Origin = Assignment == AssignedSet ? AddressOrigin::SetBackToPermanent : AddressOrigin::Permanent;
        else
            Part.Origin = Assignment == AssignedRandom ? AddressOrigin::Random : AddressOrigin::Set;
    } else {
        switch (Assignment) {
        case AssignedPermanent: Part.Origin = AddressOrigin::Permanent; break;
        case AssignedRandom: Part.Origin = AddressOrigin::Random; break;
        case AssignedStolen: Part.Origin = AddressOrigin::Inherited; break;
        case AssignedSet: Part.Origin = AddressOrigin::Set; break;
        default: break;
        }
    }
    // A physical-looking device of a virtual machine is the hypervisor's,
    // emulated or passed through.
    if (Part.Kind == HardwareKind::Physical && !Hypervisor.empty())
        Part.Kind = HardwareKind::Emulated;

    const bool OwnValue = Part.Origin == AddressOrigin::Permanent || Part.Origin == AddressOrigin::SetBackToPermanent;
    if (!Part.SharedDefault.empty() && OwnValue) {
        Part.Verdict = Part.SharedDefault + ", the same on every virtual machine started without one: tells no machine apart";
        return Part;
    }
    switch (Part.Origin) {
    case AddressOrigin::Random:
        Part.Verdict = "random: changes whenever the interface is created";
        return Part;
    case AddressOrigin::Set:
        Part.Verdict = "set by software: lasts as long as whatever sets it";
        return Part;
    case AddressOrigin::Inherited:
        Part.Verdict = "taken from another interface: changes with that interface or its membership";
        return Part;
    case AddressOrigin::Unknown:
        Part.Verdict = Assignment < 0 ? "not known: the kernel does not say how the address was assigned"
                                      : "not known: the kernel reports an address assignment it does not define";
        return Part;
    default:
        break;
    }
    const std::string Again = Part.Origin == AddressOrigin::SetBackToPermanent
        ? "set by software back to the device's permanent address; " : "";
    if (Part.Kind == HardwareKind::Virtual) {
        Part.Verdict = "fixed by the software that creates the interface: lasts as long as it is created the same way";
    } else if (Part.Kind == HardwareKind::Emulated) {
        const std::string Maker = Behind.Hypervisor.empty() ? Hypervisor : Behind.Hypervisor;
        const std::string Nic = Part.Removable ? "USB NIC" : "NIC";
        Part.Verdict = Again + (Behind.Hypervisor.empty()
            ? "a " + Nic + " of the virtual machine (" + Maker + "), emulated or passed through"
            : std::string(Behind.Paravirtual ? "a paravirtual " : "an emulated ") + Nic + " (" + Maker + ")")
            + ": its address lasts as long as the virtual machine's configuration keeps it"
            + (Part.Removable ? ", and answers only while it is plugged in" : "");
    } else if (Part.Removable) {
        Part.Verdict = Again + "permanent address of a removable USB device: answers only while it is plugged in";
    } else {
        Part.Verdict = Again.empty() ? "permanent address of a physical device"
                                     : "set by software back to the physical device's permanent address";
        Part.Lasts = true;
    }
    return Part;
}

// --- drives -----------------------------------------------------------------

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

// The transport from the disk's device path, e.g. .../ata1/host0/target0:0:0/
// 0:0:0:0/block/sda. A USB disk is a SCSI disk too, and virtio-scsi one on
// a virtio device, so the bus nearer the machine wins.
Transport TransportOfPath(const std::string& DevicePath)
{
    Transport Found = Transport::Unknown;
    for (const std::string& Component : Components(DevicePath)) {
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

std::string Trimmed(const std::string& Text)
{
    const std::string::size_type Start = Text.find_first_not_of(' ');
    if (Start == std::string::npos)
        return "";
    return Text.substr(Start, Text.find_last_not_of(' ') - Start + 1);
}

// Serials that many drives share: none at all, zeros, the placeholders of
// makers that fill in nothing, and QEMU's default for a drive given no
// serial, "QM" and the drive's index in five digits.
std::string SharedDefaultSerial(const std::string& Serial)
{
    static const char* const Placeholders[] = { "To be filled by O.E.M.", "Default string", "Not Specified",
                                                "None", "0123456789", "123456789" };
    const std::string Value = Trimmed(Serial);
    if (Value.empty())
        return "an empty serial";
    if (Value.find_first_not_of("0_-. ") == std::string::npos)
        return "an all-zero serial";
    for (const char* Placeholder : Placeholders)
        if (Value == Placeholder)
            return "a placeholder serial";
    if (Value.size() == 7 && Value.compare(0, 2, "QM") == 0
        && Value.find_first_not_of("0123456789", 2) == std::string::npos)
        return "QEMU's default serial";
    return "";
}

}

const char* HardwareKindName(HardwareKind Kind)
{
    switch (Kind) {
    case HardwareKind::Physical: return "physical";
    case HardwareKind::Emulated: return "emulated";
    case HardwareKind::Virtual: return "virtual";
    default: return "unknown";
    }
}

const char* AddressOriginName(AddressOrigin Origin)
{
    switch (Origin) {
    case AddressOrigin::Permanent: return "permanent";
    case AddressOrigin::SetBackToPermanent: return "set back to the permanent one";
    case AddressOrigin::Set: return "set";
    case AddressOrigin::Random: return "random";
    case AddressOrigin::Inherited: return "inherited";
    case AddressOrigin::None: return "none";
    default: return "unknown";
    }
}

PartLifetime InterfaceLifetime(const std::string& Root, const std::string& Name, unsigned IfIndex,
                               const std::string& Mac, const PermanentAddressLookup& Permanent,
                               const std::string& Hypervisor)
{
    const std::string Dir = "/sys/class/net/" + Name;
    std::string Value;
    int Error;
    if (!ReadKernelValueUnder(Root, Dir + "/ifindex", Value, Error)) {
        PartLifetime Part;
        Part.Name = Name;
        Part.IsInterface = true;
        Part.Value = Mac;
        Part.Facts.push_back({ "sysfs", Dir + " " + Unreadable(Error) });
        Part.Verdict = "not known: sysfs does not show this interface (mounted in another network namespace?)";
        return Part;
    }
    // Sysfs shows no address at all where the link layer has none (tun),
    // and the request then answers with zeros.
    std::string Address;
    if (!ReadKernelValueUnder(Root, Dir + "/address", Address, Error))
        Address.clear();
    const bool Same = Address.empty() ? IsZeroAddress(Mac) : SameAddress(Address, Mac);
    if (Value != std::to_string(IfIndex) || !Same) {
        PartLifetime Part;
        Part.Name = Name;
        Part.IsInterface = true;
        Part.Value = Mac;
        Part.Facts.push_back({ "ifindex", Value + " in sysfs, " + std::to_string(IfIndex) + " here" });
        Part.Facts.push_back({ "address", (Address.empty() ? "none" : Address) + " in sysfs, " + Mac + " here" });
        Part.Verdict = "not known: sysfs shows another network namespace's interface of this name";
        return Part;
    }
    return JudgeInterface(Root, Name, Mac, Permanent, Hypervisor, 0);
}

PartLifetime DriveLifetime(const std::string& Root, const std::string& Name, unsigned Major, unsigned Minor,
                           const std::string& Serial, const std::string& Hypervisor)
{
    PartLifetime Part;
    Part.Name = Name;
    Part.Value = Serial;
    const std::string Number = std::to_string(Major) + ":" + std::to_string(Minor);
    std::string Disk;
    int Error;
    if (!ResolveUnderRoot(Root, "/sys/dev/block/" + Number, Disk, Error)) {
        Part.Facts.push_back({ "sysfs", "/sys/dev/block/" + Number + " " + Unreadable(Error) });
        Part.Verdict = "not known: sysfs does not show the disk behind this node";
        return Part;
    }
    // A node of a partition: the drive's attributes are its disk's.
    std::string Partition;
    if (ReadKernelValueUnder(Root, Disk + "/partition", Partition, Error)) {
        Part.Facts.push_back({ "partition", Partition + " of its disk" });
        Disk.erase(Disk.find_last_of('/'));
    }
    Part.Disk = Disk;
    Part.Facts.push_back({ "sysfs", Disk });
    const Transport Kind = TransportOfPath(Disk);
    Part.Facts.push_back({ "transport", TransportName(Kind) });
    const std::string Vendor = ValueUnder(Root, Disk + "/device/vendor");
    const std::string Model = ValueUnder(Root, Disk + "/device/model");
    const std::string Revision = ValueUnder(Root, Disk + "/device/rev");
    if (!Vendor.empty())
        Part.Facts.push_back({ "vendor", Vendor });
    if (!Model.empty())
        Part.Facts.push_back({ "model", Model });
    if (!Revision.empty())
        Part.Facts.push_back({ "firmware", Revision });
    Hardware Behind;
    std::string Device;
    if (ResolveUnderRoot(Root, Disk + "/device", Device, Error))
        Behind = ExamineHardware(Root, Device, Part.Facts);
    if (IsRemovableDisk(Root, Disk)) {
        Part.Facts.push_back({ "removable", "1" });
        Behind.Removable = true;
    }

    // The hypervisor's signs, each with what gave it away.
    std::vector<std::string> Signs;
    std::string Maker;
    const auto Sign = [&](const std::string& Who, const std::string& What) {
        if (Who.empty())
            return;
        Signs.push_back(What + " (" + Who + ")");
        if (Maker.empty())
            Maker = Who;
    };
    Sign(HypervisorOfDisk(Vendor, Model), "vendor and model");
    Sign(HypervisorOfDiskRevision(Revision), "firmware revision");
    Sign(Behind.Hypervisor, Behind.Paravirtual ? "transport" : "controller's PCI vendor");
    if (Maker.empty() && (Kind == Transport::Virtio || Kind == Transport::Xen))
        Sign(TransportName(Kind), "transport");
    std::string SignList;
    for (const std::string& Text : Signs)
        SignList += (SignList.empty() ? "" : ", ") + Text;
    if (!SignList.empty())
        Part.Facts.push_back({ "made by a hypervisor", SignList });

    Part.Removable = Behind.Removable;
    Part.SharedDefault = SharedDefaultSerial(Serial);
    if (!Maker.empty())
        Part.Kind = HardwareKind::Emulated;
    else if (Kind != Transport::Unknown)
        Part.Kind = Hypervisor.empty() ? HardwareKind::Physical : HardwareKind::Emulated;

    if (!Part.SharedDefault.empty()) {
        Part.Verdict = Part.SharedDefault + ", the same on many drives: tells no machine apart";
    } else if (!Maker.empty()) {
        Part.Verdict = "serial chosen by the hypervisor (" + Maker
            + "): lasts as long as the virtual machine's configuration keeps it";
    } else if (Part.Kind == HardwareKind::Emulated) {
        Part.Verdict = "a disk of the virtual machine (" + Hypervisor
            + "), emulated or passed through: its serial lasts as long as the virtual machine's configuration keeps it";
    } else if (Part.Removable) {
        Part.Verdict = std::string("serial of a removable ") + (Kind == Transport::Usb ? "USB " : "")
            + "disk: answers only while it is plugged in";
    } else if (Kind == Transport::Ata || Kind == Transport::Scsi) {
        Part.Verdict = "serial of a physical drive";
        Part.Lasts = true;
    } else {
        Part.Verdict = "not known: sysfs does not say how this disk is attached";
    }
    return Part;
}

void MarkRepeats(std::vector<PartLifetime>& Parts)
{
    for (std::vector<PartLifetime>::size_type i = 0; i < Parts.size(); ++i)
        for (std::vector<PartLifetime>::size_type j = 0; j < i; ++j) {
            const bool SameDisk = !Parts[i].Disk.empty() && Parts[i].Disk == Parts[j].Disk;
            const bool SameMac = Parts[i].IsInterface && Parts[j].IsInterface && !IsZeroAddress(Parts[i].Value)
                && SameAddress(Parts[i].Value, Parts[j].Value);
            if (SameDisk || SameMac) {
                Parts[i].Facts.push_back({ "same as", Parts[j].Name + (SameDisk ? ": the same disk" : ": the same address") });
                break;
            }
        }
}

std::size_t CountLasting(const std::vector<PartLifetime>& Parts)
{
    std::set<std::string> Disks, Addresses;
    std::size_t Count = 0;
    for (const PartLifetime& Part : Parts) {
        if (!Part.Lasts)
            continue;
        std::string Upper = Part.Value;
        std::transform(Upper.begin(), Upper.end(), Upper.begin(), ::toupper);
        if (Part.IsInterface ? Addresses.insert(Upper).second : Disks.insert(Part.Disk).second)
            ++Count;
    }
    return Count;
}

}
