// What `hwid probe` makes of sysfs and procfs (hwid_lifetime and
// hwid_machine_kind), on small trees in the kernel's layout: the
// interfaces, disks, firmware names and container marks that a test machine
// cannot be made to have. The namespace fixture (probe.sh) and the VM tier
// check the same readers on real kernel objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel_tree.h"
#include "machine_kind.h"
#include "part_lifetime.h"

namespace {

std::string FactValue(const std::vector<hwid::Fact>& Facts, const std::string& Key)
{
    for (const hwid::Fact& Fact : Facts)
        if (Fact.Key == Key)
            return Fact.Value;
    return "(no " + Key + ")";
}

const std::string Net = "/sys/class/net/eth0/";
const std::string Pci = "/sys/devices/pci0000:00/0000:00:03.0";

// No interface keeps a permanent address.
std::string NoneKept(const std::string&)
{
    return "";
}

// A PCI function with its vendor and subsystem, e.g. "0x8086", "0x1af4".
Entries PciFunction(const std::string& Path, const char* Vendor, const char* Device, const char* SubsystemVendor)
{
    return { { Path + "/vendor", std::string(Vendor) + "\n" }, { Path + "/device", std::string(Device) + "\n" },
             { Path + "/subsystem_vendor", std::string(SubsystemVendor) + "\n" },
             { Path + "/subsystem_device", "0x1100\n" } };
}

Entries Joined(Entries A, const Entries& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

struct InterfaceCase {
    const char* What;
    Entries Files;
    Entries Links;
    bool NoAddress;  // answers with zeros, as a tun device does
    const char* Verdict;
    const char* Device;
    bool Lasts;
};

TEST(InterfaceLifetime, VerdictFollowsAssignmentAndDevice)
{
    const Entries PhysicalLinks = { { Net + "device", Pci },
                                    { Pci + "/driver", "/sys/bus/pci/drivers/e1000" } };
    const Entries IntelCard = PciFunction(Pci, "0x8086", "0x10d3", "0x8086");
    const InterfaceCase Cases[] = {
        { "physical, permanent", Joined({ { Net + "addr_assign_type", "0\n" }, { Net + "type", "1\n" } }, IntelCard),
          PhysicalLinks, false, "permanent address of a physical device", "physical, driver e1000", true },
        { "physical, set by a tool", Joined({ { Net + "addr_assign_type", "3\n" } }, IntelCard), PhysicalLinks, false,
          "set by software: lasts as long as whatever sets it", "physical, driver e1000", false },
        { "physical without a driver", Joined({ { Net + "addr_assign_type", "0\n" } }, IntelCard),
          { { Net + "device", Pci } }, false, "permanent address of a physical device", "physical, no driver bound",
          true },
        { "bond", { { Net + "addr_assign_type", "2\n" }, { Net + "bonding/mode", "balance-rr 0\n" } }, {},
          false, "taken from another interface: changes with that interface or its membership",
          "virtual: bond", false },
        { "VLAN", { { Net + "addr_assign_type", "2\n" }, { Net + "uevent", "DEVTYPE=vlan\nINTERFACE=eth0\n" } },
          {}, false, "taken from another interface: changes with that interface or its membership",
          "virtual: vlan", false },
        { "tun, no address", { { Net + "addr_assign_type", "0\n" }, { Net + "tun_flags", "0x1001\n" } }, {},
          true, "no address of its own: the same zeros on every machine", "virtual: tun", false },
        { "tap, random", { { Net + "addr_assign_type", "1\n" }, { Net + "tun_flags", "0x1002\n" } }, {},
          false, "random: changes whenever the interface is created", "virtual: tap", false },
        { "virtual, fixed by its maker", { { Net + "addr_assign_type", "0\n" } }, {}, false,
          "fixed by the software that creates the interface: lasts as long as it is created the same way",
          "virtual, no device behind it (dummy or the like)", false },
        { "assignment the kernel does not define", { { Net + "addr_assign_type", "7\n" } }, {}, false,
          "not known: the kernel reports an address assignment it does not define",
          "virtual, no device behind it (dummy or the like)", false },
        { "assignment not shown", {}, {}, false,
          "not known: the kernel does not say how the address was assigned",
          "virtual, no device behind it (dummy or the like)", false },
    };
    for (const InterfaceCase& Case : Cases) {
        const std::string Mac = Case.NoAddress ? "00:00:00:00:00:00" : "02:A0:F0:0A:10:01";
        Entries Files = Case.Files;
        Files.push_back({ Net + "ifindex", "4\n" });
        Files.push_back({ Net + "address", Case.NoAddress ? "00:00:00:00:00:00\n" : "02:a0:f0:0a:10:01\n" });
        const KernelTree Tree(Files, Case.Links);
        const hwid::PartLifetime Part = hwid::InterfaceLifetime(Tree.Root, "eth0", 4, Mac, NoneKept, "");
        EXPECT_EQ(Part.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(FactValue(Part.Facts, "device"), Case.Device) << Case.What;
        EXPECT_EQ(Part.Lasts, Case.Lasts) << Case.What;
    }
}

// The device behind a NIC says who made it before any name does: a PCI
// subsystem vendor of QEMU's, the virtio bus, a USB bus; and on a machine
// that a hypervisor runs, a NIC with no such sign is still the hypervisor's.
struct HardwareCase {
    const char* What;
    std::string Device;        // the NIC's device directory
    Entries Files;             // besides the interface's own
    Entries Links;
    const char* Mac;
    const char* Permanent;     // what ETHTOOL_GPERMADDR answers, "" for nothing
    const char* Assignment;
    const char* Hypervisor;    // the machine's
    hwid::HardwareKind Kind;
    hwid::AddressOrigin Origin;
    bool Removable;
    const char* Verdict;
    bool Lasts;
};

TEST(InterfaceLifetime, KernelFactsBeforeNames)
{
    const std::string Virtio = Pci + "/virtio0";
    const std::string Usb = "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0";
    const char* const HostOwn = "0A:1B:2C:3D:4E:5F";
    const char* const Elsewhere = "0A:1B:2C:00:00:01";
    using hwid::AddressOrigin;
    using hwid::HardwareKind;
    const HardwareCase Cases[] = {
        { "e1000 of QEMU: Intel's vendor, QEMU's subsystem", Pci, PciFunction(Pci, "0x8086", "0x100e", "0x1af4"),
          { { Pci + "/subsystem", "/sys/bus/pci" } }, "52:54:00:AB:CD:01", "52:54:00:AB:CD:01", "0", "QEMU",
          HardwareKind::Emulated, AddressOrigin::Permanent, false,
          "an emulated NIC (QEMU): its address lasts as long as the virtual machine's configuration keeps it", false },
        { "virtio-net given mac=", Virtio, PciFunction(Pci, "0x1af4", "0x1000", "0x1af4"),
          { { Virtio + "/subsystem", "/sys/bus/virtio" } }, "52:54:00:12:34:02", "52:54:00:12:34:02", "0", "QEMU",
          HardwareKind::Emulated, AddressOrigin::Permanent, false,
          "a paravirtual NIC (virtio): its address lasts as long as the virtual machine's configuration keeps it",
          false },
        { "virtio-net without mac=", Virtio, PciFunction(Pci, "0x1af4", "0x1000", "0x1af4"),
          { { Virtio + "/subsystem", "/sys/bus/virtio" } }, "52:54:00:12:34:56", "52:54:00:12:34:56", "0", "QEMU",
          HardwareKind::Emulated, AddressOrigin::Permanent, false,
          "QEMU's default address, the same on every virtual machine started without one: tells no machine apart",
          false },
        { "the second NIC without mac=", Pci, PciFunction(Pci, "0x8086", "0x10d3", "0x8086"), {},
          "52:54:00:12:34:57", "52:54:00:12:34:57", "0", "", HardwareKind::Physical, AddressOrigin::Permanent, false,
          "QEMU's default address, the same on every virtual machine started without one: tells no machine apart",
          false },
        { "a real card's IDs on a virtual machine", Pci, PciFunction(Pci, "0x8086", "0x10d3", "0x8086"), {},
          HostOwn, HostOwn, "0", "QEMU", HardwareKind::Emulated, AddressOrigin::Permanent, false,
          "a NIC of the virtual machine (QEMU), emulated or passed through: its address lasts as long as the "
          "virtual machine's configuration keeps it",
          false },
        { "USB NIC", Usb, PciFunction("/sys/devices/pci0000:00/0000:00:14.0", "0x8086", "0xa36d", "0x1028"),
          { { Usb + "/subsystem", "/sys/bus/usb" } }, HostOwn, HostOwn, "0", "", HardwareKind::Physical,
          AddressOrigin::Permanent, true,
          "permanent address of a removable USB device: answers only while it is plugged in", false },
        { "USB NIC of QEMU, on its xHCI controller", Usb,
          PciFunction("/sys/devices/pci0000:00/0000:00:14.0", "0x1b36", "0x000d", "0x1af4"),
          { { Usb + "/subsystem", "/sys/bus/usb" } }, "02:0C:DC:EE:00:01", "02:0C:DC:EE:00:01", "0", "QEMU",
          HardwareKind::Emulated, AddressOrigin::Permanent, true,
          "an emulated USB NIC (QEMU): its address lasts as long as the virtual machine's configuration keeps it, "
          "and answers only while it is plugged in",
          false },
        { "set away from its own", Pci, PciFunction(Pci, "0x8086", "0x10d3", "0x8086"), {}, Elsewhere, HostOwn, "3",
          "", HardwareKind::Physical, AddressOrigin::Set, false, "set by software: lasts as long as whatever sets it",
          false },
        { "set away and back", Pci, PciFunction(Pci, "0x8086", "0x10d3", "0x8086"), {}, HostOwn, HostOwn, "3", "",
          HardwareKind::Physical, AddressOrigin::SetBackToPermanent, false,
          "set by software back to the physical device's permanent address", true },
    };
    for (const HardwareCase& Case : Cases) {
        Entries Files = Case.Files;
        std::string Address = Case.Mac;
        std::transform(Address.begin(), Address.end(), Address.begin(), ::tolower);
        Files.push_back({ Net + "ifindex", "4\n" });
        Files.push_back({ Net + "address", Address + "\n" });
        Files.push_back({ Net + "addr_assign_type", std::string(Case.Assignment) + "\n" });
        Entries Links = Case.Links;
        Links.push_back({ Net + "device", Case.Device });
        const KernelTree Tree(Files, Links);
        const std::string Permanent = Case.Permanent;
        const hwid::PartLifetime Part = hwid::InterfaceLifetime(
            Tree.Root, "eth0", 4, Case.Mac, [&](const std::string&) { return Permanent; }, Case.Hypervisor);
        EXPECT_EQ(Part.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(Part.Kind, Case.Kind) << Case.What;
        EXPECT_EQ(Part.Origin, Case.Origin) << Case.What;
        EXPECT_EQ(Part.Removable, Case.Removable) << Case.What;
        EXPECT_EQ(Part.Lasts, Case.Lasts) << Case.What;
    }
}

// An interface that carries another's address is judged by that one: a
// bridge by the port it took it from, an ipvlan by its lower device, a bond
// port by its bond and the bond by the port whose address it took.
TEST(InterfaceLifetime, InheritedAddressIsJudgedByItsSource)
{
    const std::string Port = "/sys/class/net/enp1s0/";
    const std::string Card = "/sys/devices/pci0000:00/0000:01:00.0";
    const std::string Own = "0A:1B:2C:3D:4E:5F";
    const std::string Other = "0A:1B:2C:3D:4E:60";
    const Entries Physical = Joined({ { Port + "ifindex", "2\n" }, { Port + "address", Own + "\n" },
                                      { Port + "addr_assign_type", "0\n" } },
                                    PciFunction(Card, "0x8086", "0x10d3", "0x8086"));
    const auto Kept = [&](const std::string& Name) { return Name == "enp1s0" ? Own : std::string(); };
    const char* const PortVerdict = "permanent address of a physical device";
    struct Case {
        const char* What;
        const char* Name;
        Entries Files;
        Entries Links;
        const char* From;
        std::string Verdict;
    };
    const std::string Bond = "/sys/class/net/bond0/";
    const std::string Wlan = "/sys/class/net/wlan1/";
    const Case Cases[] = {
        { "bridge without an address", "eth0",
          { { Net + "addr_assign_type", "1\n" }, { Net + "bridge/stp_state", "0\n" }, { Net + "brif/enp1s0", "" } },
          {}, "enp1s0", std::string("taken from enp1s0: ") + PortVerdict },
        { "ipvlan renamed wlan1", "wlan1", { { Wlan + "addr_assign_type", "0\n" } },
          { { Wlan + "lower_enp1s0", "../enp1s0" } }, "enp1s0", std::string("taken from enp1s0: ") + PortVerdict },
        { "bond port given its bond's address", "wlan1",
          { { Wlan + "addr_assign_type", "3\n" }, { Wlan + "bonding_slave/perm_hwaddr", Other + "\n" },
            { Bond + "addr_assign_type", "2\n" }, { Bond + "bonding/slaves", "enp1s0 wlan1\n" },
            { Port + "bonding_slave/perm_hwaddr", Own + "\n" } },
          { { Wlan + "master", "../bond0" } }, "bond0",
          std::string("taken from bond0: taken from enp1s0: ") + PortVerdict },
    };
    for (const Case& Item : Cases) {
        const std::string Dir = std::string("/sys/class/net/") + Item.Name + "/";
        Entries Files = Joined(Physical, Item.Files);
        Files.push_back({ Dir + "ifindex", "5\n" });
        Files.push_back({ Dir + "address", Own + "\n" });
        Entries Links = Item.Links;
        Links.push_back({ Port + "device", Card });
        const KernelTree Tree(Files, Links);
        const hwid::PartLifetime Part = hwid::InterfaceLifetime(Tree.Root, Item.Name, 5, Own, Kept, "");
        EXPECT_EQ(Part.Verdict, Item.Verdict) << Item.What;
        EXPECT_EQ(Part.Origin, hwid::AddressOrigin::Inherited) << Item.What;
        EXPECT_EQ(Part.InheritedFrom, Item.From) << Item.What;
        EXPECT_TRUE(Part.Lasts) << Item.What;
    }
}

TEST(InterfaceLifetime, ShowsWhatItRead)
{
    const KernelTree Tree({ { Net + "ifindex", "4\n" }, { Net + "address", "0a:f0:12:34:56:78\n" },
                            { Net + "addr_assign_type", "3\n" }, { Net + "type", "1\n" },
                            { Net + "iflink", "5\n" } });
    const hwid::PartLifetime Part = hwid::InterfaceLifetime(Tree.Root, "eth0", 4, "0A:F0:12:34:56:78", NoneKept, "");
    EXPECT_EQ(Part.Name, "eth0");
    EXPECT_EQ(FactValue(Part.Facts, "addr_assign_type"), "3 (set)");
    EXPECT_EQ(FactValue(Part.Facts, "device"), "virtual: veth, macvlan or the like (linked to interface 5)");
    EXPECT_EQ(FactValue(Part.Facts, "type"), "1 (Ethernet)");
    EXPECT_EQ(FactValue(Part.Facts, "permanent address"), "(no permanent address)");
}

// Sysfs shows the network namespace it was mounted in, which need not be
// the one whose interface answered: an interface of the same name there
// differs in its index or its address.
TEST(InterfaceLifetime, ClaimsNothingOfAnotherNamespacesInterface)
{
    const KernelTree Tree(Joined({ { Net + "ifindex", "2\n" }, { Net + "address", "0a:1b:2c:3d:4e:5f\n" },
                                   { Net + "addr_assign_type", "0\n" } },
                                 PciFunction(Pci, "0x8086", "0x10d3", "0x8086")),
                          { { Net + "device", Pci } });
    const char* const Foreign = "not known: sysfs shows another network namespace's interface of this name";
    const hwid::PartLifetime OtherIndex = hwid::InterfaceLifetime(Tree.Root, "eth0", 7, "0A:1B:2C:3D:4E:5F", NoneKept, "");
    EXPECT_EQ(OtherIndex.Verdict, Foreign);
    EXPECT_EQ(FactValue(OtherIndex.Facts, "ifindex"), "2 in sysfs, 7 here");
    EXPECT_FALSE(OtherIndex.Lasts);
    const hwid::PartLifetime OtherAddress = hwid::InterfaceLifetime(Tree.Root, "eth0", 2, "0A:F0:12:34:56:78", NoneKept, "");
    EXPECT_EQ(OtherAddress.Verdict, Foreign);
    EXPECT_EQ(FactValue(OtherAddress.Facts, "address"), "0a:1b:2c:3d:4e:5f in sysfs, 0A:F0:12:34:56:78 here");
    EXPECT_FALSE(OtherAddress.Lasts);
    EXPECT_TRUE(hwid::InterfaceLifetime(Tree.Root, "eth0", 2, "0A:1B:2C:3D:4E:5F", NoneKept, "").Lasts);

    const hwid::PartLifetime Absent = hwid::InterfaceLifetime(Tree.Root, "eth1", 3, "0A:F0:12:34:56:78", NoneKept, "");
    EXPECT_EQ(Absent.Verdict,
              "not known: sysfs does not show this interface (mounted in another network namespace?)");
    EXPECT_FALSE(Absent.Lasts);
}

struct DiskCase {
    const char* What;
    const char* DevicePath;  // the disk's directory under /sys/devices
    const char* Vendor;      // as sysfs shows it, padded; nullptr for none
    const char* Model;
    const char* Transport;
    const char* Verdict;
    bool Lasts;
    const char* Revision = nullptr;    // device/rev
    const char* Controller = nullptr;  // the PCI subsystem vendor of the controller
    const char* Serial = "WD-WCC4N1234567     ";
    const char* Removable = "0";
};

TEST(DriveLifetime, TransportAndHypervisorFromSysfs)
{
    const char* const Physical = "serial of a physical drive";
    const char* const ByQemu = "serial chosen by the hypervisor (QEMU): lasts as long as the virtual machine's configuration keeps it";
    const char* const Ahci = "/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const char* const Ide = "/pci0000:00/0000:00:01.1/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const DiskCase Cases[] = {
        { "SATA disk", Ahci, "ATA     ", "WDC WD10EZEX-08W\n", "ATA", Physical, true, "1A01", "0x1028" },
        { "SAS disk", "/pci0000:00/0000:00:02.0/0000:02:00.0/host4/target4:0:1/4:0:1:0/block/sda",
          "SEAGATE ", "ST600MM0006     ", "SCSI", Physical, true },
        { "old IDE driver", "/pci0000:00/0000:00:01.1/ide0/0.0/block/hda", nullptr, "ST340016A",
          "ATA", Physical, true },
        { "QEMU ATA disk", Ide, "ATA     ", "QEMU HARDDISK   ", "ATA", ByQemu, false },
        { "QEMU IDE disk named as a WD", Ide, "ATA     ", "WDC WD10EZEX-08WN4A0", "ATA", ByQemu, false, "2.5+",
          "0x1af4" },
        { "QEMU AHCI disk named as a Samsung, firmware revision alone", Ahci, "ATA     ",
          "Samsung SSD 860 EVO 500GB", "ATA", ByQemu, false, "2.5+", "0x8086" },
        { "QEMU AHCI disk named as a Samsung, controller alone", Ahci, "ATA     ",
          "Samsung SSD 860 EVO 500GB", "ATA", ByQemu, false, "RVT04B6Q", "0x1af4" },
        { "QEMU SCSI disk", "/pci0000:00/0000:00:05.0/host2/target2:0:0/2:0:0:0/block/sdb",
          "QEMU    ", "QEMU HARDDISK   ", "SCSI", ByQemu, false },
        { "VirtualBox", "/pci0000:00/0000:00:0d.0/ata3/host2/target2:0:0/2:0:0:0/block/sda",
          "ATA     ", "VBOX HARDDISK   ", "ATA",
          "serial chosen by the hypervisor (VirtualBox): lasts as long as the virtual machine's configuration keeps it",
          false },
        { "VMware", "/pci0000:00/0000:00:10.0/host32/target32:0:0/32:0:0:0/block/sda",
          "VMware  ", "Virtual disk    ", "SCSI",
          "serial chosen by the hypervisor (VMware): lasts as long as the virtual machine's configuration keeps it",
          false },
        { "VMware ATA", "/pci0000:00/0000:00:07.1/ata2/host1/target1:0:0/1:0:0:0/block/sda",
          "ATA     ", "VMware Virtual IDE Hard Drive", "ATA",
          "serial chosen by the hypervisor (VMware): lasts as long as the virtual machine's configuration keeps it",
          false },
        { "Hyper-V", "/LNXSYSTM:00/LNXSYBUS:00/ACPI0004:00/VMBUS:00/f8b3781a-1e82-4818-a1c3-63d806ec15bb/host0/target0:0:0/0:0:0:0/block/sda",
          "Msft    ", "Virtual Disk    ", "SCSI",
          "serial chosen by the hypervisor (Hyper-V): lasts as long as the virtual machine's configuration keeps it",
          false },
        { "virtio-scsi, vendor unknown", "/pci0000:00/0000:00:04.0/virtio2/host2/target2:0:0/2:0:0:0/block/sdc",
          "ACME    ", "Disk            ", "virtio",
          "serial chosen by the hypervisor (virtio): lasts as long as the virtual machine's configuration keeps it",
          false },
        { "Xen", "/vbd-51712/block/xvda", nullptr, nullptr, "Xen",
          "serial chosen by the hypervisor (Xen): lasts as long as the virtual machine's configuration keeps it",
          false },
        { "USB disk", "/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb",
          "SanDisk ", "Ultra           ", "USB", "serial of a removable USB disk: answers only while it is plugged in",
          false },
        { "card reader", "/pci0000:00/0000:00:02.0/0000:02:00.0/host4/target4:0:1/4:0:1:0/block/sdb",
          "Generic ", "SD/MMC          ", "SCSI", "serial of a removable disk: answers only while it is plugged in",
          false, nullptr, nullptr, "000000264001", "1" },
        { "NVMe", "/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", nullptr, nullptr, "NVMe",
          "not known: sysfs does not say how this disk is attached", false },
        { "all-zero serial", Ahci, "ATA     ", "WDC WD10EZEX-08W", "ATA",
          "an all-zero serial, the same on many drives: tells no machine apart", false, nullptr, nullptr,
          "00000000000000000000" },
        { "placeholder serial", Ahci, "ATA     ", "WDC WD10EZEX-08W", "ATA",
          "a placeholder serial, the same on many drives: tells no machine apart", false, nullptr, nullptr,
          "To be filled by O.E.M." },
        { "QEMU's default serial", Ahci, "ATA     ", "WDC WD10EZEX-08W", "ATA",
          "QEMU's default serial, the same on many drives: tells no machine apart", false, nullptr, nullptr,
          "QM00003             " },
    };
    for (const DiskCase& Case : Cases) {
        const std::string Disk = std::string("/sys/devices") + Case.DevicePath;
        const std::string Device = Disk.substr(0, Disk.find("/block/"));
        Entries Files = { { Disk + "/dev", "8:16\n" }, { Disk + "/removable", std::string(Case.Removable) + "\n" } };
        if (Case.Vendor != nullptr)
            Files.push_back({ Device + "/vendor", Case.Vendor });
        if (Case.Model != nullptr)
            Files.push_back({ Device + "/model", Case.Model });
        if (Case.Revision != nullptr)
            Files.push_back({ Device + "/rev", Case.Revision });
        if (Case.Controller != nullptr) {
            const std::string Controller = Disk.substr(0, Disk.find("/ata"));
            Files = Joined(Files, PciFunction(Controller, "0x8086", "0x2922", Case.Controller));
        }
        const KernelTree Tree(Files, { { "/sys/dev/block/8:16", "../../devices" + std::string(Case.DevicePath) },
                                       { Disk + "/device", Device } });
        const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sdb", 8, 16, Case.Serial, "");
        EXPECT_EQ(Part.Name, "/dev/sdb");
        EXPECT_EQ(FactValue(Part.Facts, "transport"), Case.Transport) << Case.What;
        EXPECT_EQ(FactValue(Part.Facts, "sysfs"), Disk) << Case.What;
        EXPECT_EQ(Part.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(Part.Lasts, Case.Lasts) << Case.What;
    }
}

// Each sign of a hypervisor is named with what gave it away, and a disk
// with none on a virtual machine is still the machine's.
TEST(DriveLifetime, NamesTheSignsAndFollowsTheMachine)
{
    const std::string Disk = "/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const KernelTree Tree(Joined({ { Disk + "/../../vendor", "ATA     \n" },
                                   { Disk + "/../../model", "Samsung SSD 860 EVO 500GB\n" },
                                   { Disk + "/../../rev", "2.5+\n" } },
                                 PciFunction("/sys/devices/pci0000:00/0000:00:1f.2", "0x8086", "0x2922", "0x1af4")),
                          { { "/sys/dev/block/8:0", Disk }, { Disk + "/device", "../.." } });
    const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 0, "S3Z9NB0K123456", "");
    EXPECT_EQ(FactValue(Part.Facts, "firmware"), "2.5+");
    EXPECT_EQ(FactValue(Part.Facts, "PCI"), "8086:2922, subsystem 1af4:1100");
    EXPECT_EQ(FactValue(Part.Facts, "made by a hypervisor"),
              "firmware revision (QEMU), controller's PCI vendor (QEMU)");
    EXPECT_EQ(Part.Kind, hwid::HardwareKind::Emulated);

    const KernelTree Plain({ { Disk + "/../../vendor", "ATA     \n" }, { Disk + "/../../model", "WDC WD10EZEX\n" } },
                           { { "/sys/dev/block/8:0", Disk }, { Disk + "/device", "../.." } });
    const hwid::PartLifetime OnQemu = hwid::DriveLifetime(Plain.Root, "/dev/sda", 8, 0, "WD-WCC4N1234567", "QEMU");
    EXPECT_EQ(OnQemu.Verdict, "a disk of the virtual machine (QEMU), emulated or passed through: its serial lasts "
                              "as long as the virtual machine's configuration keeps it");
    EXPECT_FALSE(OnQemu.Lasts);
    EXPECT_TRUE(hwid::DriveLifetime(Plain.Root, "/dev/sda", 8, 0, "WD-WCC4N1234567", "").Lasts);
}

TEST(DriveLifetime, ShowsVendorAndModelWithoutPadding)
{
    const std::string Disk = "/sys/devices/pci0000:00/0000:00:01.1/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const KernelTree Tree({ { Disk + "/../../vendor", "ATA     \n" }, { Disk + "/../../model", "QEMU HARDDISK   \n" } },
                          { { "/sys/dev/block/8:0", "../.." + Disk.substr(4) }, { Disk + "/device", "../.." } });
    const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 0, "WD-WCC4N1234567", "");
    EXPECT_EQ(FactValue(Part.Facts, "vendor"), "ATA");
    EXPECT_EQ(FactValue(Part.Facts, "model"), "QEMU HARDDISK");
}

// A node may be made for a partition; its drive is the disk it lies on.
TEST(DriveLifetime, NodeOfAPartitionDescribesItsDisk)
{
    const std::string Disk = "/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const KernelTree Tree({ { Disk + "/sda1/partition", "1\n" }, { Disk + "/../../model", "VBOX HARDDISK\n" } },
                          { { "/sys/dev/block/8:1", "../.." + Disk.substr(4) + "/sda1" },
                            { Disk + "/device", "../.." } });
    const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 1, "WD-WCC4N1234567", "");
    EXPECT_EQ(FactValue(Part.Facts, "sysfs"), Disk);
    EXPECT_EQ(FactValue(Part.Facts, "partition"), "1 of its disk");
    EXPECT_EQ(FactValue(Part.Facts, "model"), "VBOX HARDDISK");
}

// One disk read through two nodes (its own and a partition's), and one
// address on two interfaces, are one part each: the second is marked and
// not counted again.
TEST(PartRepeats, CountEachDiskAndAddressOnce)
{
    const std::string Disk = "/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const std::string Other = "/sys/devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0/block/sdb";
    const std::string Card = "/sys/devices/pci0000:00/0000:01:00.0";
    const std::string Port = "/sys/class/net/eth0/";
    const std::string Wlan = "/sys/class/net/wlan1/";
    const KernelTree Tree(Joined({ { Disk + "/sda1/partition", "1\n" }, { Other + "/dev", "8:16\n" },
                                   { Port + "ifindex", "2\n" }, { Port + "address", "0a:1b:2c:3d:4e:5f\n" },
                                   { Port + "addr_assign_type", "0\n" }, { Wlan + "ifindex", "3\n" },
                                   { Wlan + "address", "0a:1b:2c:3d:4e:5f\n" }, { Wlan + "addr_assign_type", "0\n" } },
                                 PciFunction(Card, "0x8086", "0x10d3", "0x8086")),
                          { { "/sys/dev/block/8:0", Disk }, { "/sys/dev/block/8:1", Disk + "/sda1" },
                            { "/sys/dev/block/8:16", Other }, { Disk + "/device", "../.." },
                            { Other + "/device", "../.." }, { Port + "device", Card }, { Wlan + "device", Card } });
    std::vector<hwid::PartLifetime> Parts = {
        hwid::InterfaceLifetime(Tree.Root, "eth0", 2, "0A:1B:2C:3D:4E:5F", NoneKept, ""),
        hwid::InterfaceLifetime(Tree.Root, "wlan1", 3, "0A:1B:2C:3D:4E:5F", NoneKept, ""),
        hwid::DriveLifetime(Tree.Root, "/dev/hdd", 8, 1, "WD-WCC4N1234567", ""),
        hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 0, "WD-WCC4N1234567", ""),
        hwid::DriveLifetime(Tree.Root, "/dev/sdb", 8, 16, "WD-WCC4N7654321", ""),
    };
    for (const hwid::PartLifetime& Part : Parts)
        ASSERT_TRUE(Part.Lasts) << Part.Name << ": " << Part.Verdict;
    hwid::MarkRepeats(Parts);
    EXPECT_EQ(FactValue(Parts[0].Facts, "same as"), "(no same as)");
    EXPECT_EQ(FactValue(Parts[1].Facts, "same as"), "eth0: the same address");
    EXPECT_EQ(FactValue(Parts[3].Facts, "same as"), "/dev/hdd: the same disk");
    EXPECT_EQ(FactValue(Parts[4].Facts, "same as"), "(no same as)");
    EXPECT_EQ(hwid::CountLasting(Parts), 3u);
}

// The tree is the whole machine: a link that points out of it, by an
// absolute target or by more ".." than it is deep, is followed inside it,
// and a file outside is never read.
TEST(DriveLifetime, FollowsLinksInsideTheRoot)
{
    const KernelTree Outside(Entries{ { "/sys/devices/outside/block/sda/device/model", "OUTSIDE MODEL\n" } });
    const std::string Disk = "/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const char* const Missing = "/sys/dev/block/8:0 unreadable (No such file or directory)";
    struct LinkCase {
        const char* What;
        std::string Target;  // of /sys/dev/block/8:0, taken as written
        std::string Sysfs;   // the disk's directory as shown
        const char* Model;
    };
    const LinkCase Cases[] = {
        { "absolute target", Disk, Disk, "INSIDE MODEL" },
        { "more \"..\" than the tree is deep", "../../../../../../../../.." + Disk, Disk, "INSIDE MODEL" },
        { "absolute target outside", Outside.Root + "/sys/devices/outside/block/sda", Missing, "(no model)" },
        { "a directory shorter than the root's path", "/sys", "/sys", "(no model)" },
    };
    for (const LinkCase& Case : Cases) {
        const KernelTree Tree({ { Disk + "/../../model", "INSIDE MODEL\n" } },
                              { { Disk + "/device", "../.." }, { "/sys/dev/block/8:0", Case.Target } });
        const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 0, "WD-WCC4N1234567", "");
        EXPECT_EQ(FactValue(Part.Facts, "sysfs"), Case.Sysfs) << Case.What;
        EXPECT_EQ(FactValue(Part.Facts, "model"), Case.Model) << Case.What;
    }
}

TEST(DriveLifetime, ClaimsNothingWithoutTheDisk)
{
    const KernelTree Tree;
    const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 0, "WD-WCC4N1234567", "");
    EXPECT_EQ(Part.Verdict, "not known: sysfs does not show the disk behind this node");
    EXPECT_EQ(FactValue(Part.Facts, "sysfs"), "/sys/dev/block/8:0 unreadable (No such file or directory)");
    EXPECT_FALSE(Part.Lasts);
}

const std::string HostCgroup = "0::/init.scope\n";
const std::string HostEnviron = std::string("HOME=/\0TERM=linux\0", 19);

// /proc/PROCESS/ns as the kernel shows it: the initial namespaces' fixed
// inode numbers, or others given as "type:[inode]"; net and mnt take the
// numbers given.
Entries Namespaces(const std::string& Process, const std::string& Net, const std::string& Mnt,
                   const Entries& Others = {})
{
    Entries Links = { { "pid", "pid:[4026531836]" }, { "user", "user:[4026531837]" }, { "uts", "uts:[4026531838]" },
                      { "ipc", "ipc:[4026531839]" }, { "cgroup", "cgroup:[4026531835]" },
                      { "net", "net:[" + Net + "]" }, { "mnt", "mnt:[" + Mnt + "]" } };
    for (const auto& [Type, Target] : Others)
        for (auto& Link : Links)
            if (Link.first == Type)
                Link.second = Target;
    for (auto& Link : Links)
        Link.first = "/proc/" + Process + "/ns/" + Link.first;
    return Links;
}

struct ContainerCase {
    const char* What;
    Entries Files;
    Entries Links;
    const char* Verdict;
    bool Found;
    Entries Facts;  // those named, with what they said
};

TEST(FindContainer, FromNamespacesAndMarks)
{
    const Entries Machine = Joined(Namespaces("self", "4026531840", "4026531841"),
                                   Namespaces("1", "4026531840", "4026531841"));
    const Entries Unshared = Joined(
        Namespaces("self", "4026532300", "4026532299", { { "pid", "pid:[4026532301]" } }),
        Namespaces("1", "4026532300", "4026532299", { { "pid", "pid:[4026532301]" } }));
    const Entries Pid1Hidden = Namespaces("self", "4026531840", "4026531841");
    const ContainerCase Cases[] = {
        { "a machine's own init", { { "/proc/1/environ", HostEnviron }, { "/proc/1/cgroup", HostCgroup } }, Machine,
          "none: every namespace is the machine's", false,
          { { "namespaces", "the machine's pid, user, uts, ipc, cgroup, net, mnt" },
            { "/proc/1/environ", "no container=" }, { "/proc/1/cgroup", "no runtime's name" } } },
        { "a stale /.dockerenv", { { "/.dockerenv", "" }, { "/proc/1/environ", HostEnviron },
                                   { "/proc/1/cgroup", HostCgroup } }, Machine,
          "none: every namespace is the machine's", false,
          { { "/.dockerenv", "present, but every namespace is the machine's: left over" } } },
        { "a stale /.dockerenv, PID 1's namespaces unreadable", { { "/.dockerenv", "" }, { "/proc/1/cgroup", HostCgroup } },
          Pid1Hidden, "none found in the namespaces, /proc/1/environ and /proc/1/cgroup", false,
          { { "/.dockerenv", "present, but nothing else says so" } } },
        { "unshare -n -m -p", { { "/proc/1/cgroup", HostCgroup } }, Unshared,
          "namespaces of its own, no runtime named", true,
          { { "namespaces", "its own pid:[4026532301]; the machine's user, uts, ipc, cgroup; net not compared: PID 1 "
                            "is this PID namespace's, mnt not compared: PID 1 is this PID namespace's" } } },
        { "a network namespace of its own", { { "/proc/1/cgroup", HostCgroup } },
          Joined(Namespaces("self", "4026532300", "4026531841"), Namespaces("1", "4026531840", "4026531841")),
          "namespaces of its own, no runtime named", true,
          { { "namespaces", "its own net:[4026532300] (PID 1's net:[4026531840]); the machine's pid, user, uts, ipc, "
                            "cgroup, mnt" } } },
        { "Docker", { { "/.dockerenv", "" }, { "/proc/1/environ", HostEnviron },
                      { "/proc/1/cgroup", "0::/system.slice/docker-4f1c.scope\n" } }, Unshared,
          "Docker", true, { { "/.dockerenv", "present" }, { "/proc/1/cgroup", "/system.slice/docker-4f1c.scope" } } },
        { "Podman", { { "/run/.containerenv", "engine=\"podman-4.3.1\"\n" },
                      { "/proc/1/environ", std::string("container=podman\0HOME=/\0", 24) },
                      { "/proc/1/cgroup", "0::/\n" } }, Unshared,
          "Podman", true, { { "/run/.containerenv", "present" }, { "/proc/1/environ", "container=podman" } } },
        { "systemd-nspawn, PID 1's namespaces unreadable",
          { { "/proc/1/environ", std::string("container=systemd-nspawn\0", 25) }, { "/proc/1/cgroup", "0::/\n" } },
          Pid1Hidden, "systemd-nspawn", true, { { "/proc/1/environ", "container=systemd-nspawn" } } },
        { "Kubernetes, cgroup v1",
          { { "/proc/1/environ", HostEnviron },
            { "/proc/1/cgroup", "12:cpuset:/\n4:memory:/kubepods/besteffort/pod3a1c/9b2e\n0::/\n" } }, Unshared,
          "Kubernetes", true, { { "/proc/1/cgroup", "/kubepods/besteffort/pod3a1c/9b2e" } } },
    };
    for (const ContainerCase& Case : Cases) {
        const KernelTree Tree(Case.Files, Case.Links);
        const hwid::MachineFinding Finding = hwid::FindContainer(Tree.Root);
        EXPECT_EQ(Finding.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(Finding.Found, Case.Found) << Case.What;
        for (const auto& [Key, Value] : Case.Facts)
            EXPECT_EQ(FactValue(Finding.Facts, Key), Value) << Case.What;
    }
}

TEST(FindContainer, SaysWhatItCouldNotRead)
{
    KernelTree Tree({ { "/proc/1/cgroup", HostCgroup } }, Namespaces("self", "4026531840", "4026531841"));
    Tree.Directory("/proc/1/environ");
    Tree.Directory("/proc/1/ns");
    const hwid::MachineFinding Finding = hwid::FindContainer(Tree.Root);
    EXPECT_FALSE(Finding.Found);
    EXPECT_EQ(FactValue(Finding.Facts, "/proc/1/environ"), "unreadable (Is a directory)");
    EXPECT_EQ(FactValue(Finding.Facts, "namespaces"),
              "the machine's pid, user, uts, ipc, cgroup; net not compared: PID 1's unreadable (No such file or "
              "directory), mnt not compared: PID 1's unreadable (No such file or directory)");
}

struct MachineCase {
    const char* What;
    Entries Files;
    hwid::CpuidReading Cpu;
    const char* Verdict;
};

TEST(FindVirtualMachine, FromEverySignAGuestCanRead)
{
    const std::string Dmi = "/sys/class/dmi/id/";
    const std::string GuestCpu = "processor\t: 0\nflags\t\t: fpu vme sse2 hypervisor lahf_lm\n";
    const std::string HostCpu = "processor\t: 0\nflags\t\t: fpu vme sse2 lahf_lm\n";
    const std::string Devices = "/sys/devices/pci0000:00/";
    const hwid::CpuidReading NoCpuid;
    const hwid::CpuidReading BareMetal = { true, false, "" };
    const hwid::CpuidReading Kvm = { true, true, std::string("KVMKVMKVM\0\0\0", 12) };
    const hwid::CpuidReading Unnamed = { true, true, "ZZZZZZZZZZZZ" };
    const char* const None = "none found in /sys/class/dmi/id, /sys/firmware, CPUID, /proc/cpuinfo and the PCI devices";
    const MachineCase Cases[] = {
        { "QEMU", { { Dmi + "sys_vendor", "QEMU\n" }, { Dmi + "product_name", "Standard PC (i440FX + PIIX, 1996)\n" },
                    { "/proc/cpuinfo", GuestCpu } }, NoCpuid, "QEMU" },
        { "QEMU under KVM", { { Dmi + "sys_vendor", "QEMU\n" } }, Kvm, "QEMU, KVM" },
        { "QEMU with -cpu max,-hypervisor and another maker's SMBIOS",
          Joined({ { Dmi + "sys_vendor", "Dell Inc.\n" }, { Dmi + "product_name", "Standard PC (Q35 + ICH9, 2009)\n" },
                   { "/sys/firmware/qemu_fw_cfg/rev", "3\n" }, { "/proc/cpuinfo", HostCpu } },
                 PciFunction(Devices + "0000:00:1f.2", "0x8086", "0x2922", "0x1af4")),
          BareMetal, "QEMU" },
        { "QEMU's firmware configuration alone", { { "/sys/firmware/qemu_fw_cfg/rev", "3\n" } }, BareMetal, "QEMU" },
        { "PCI subsystem vendor alone", PciFunction(Devices + "0000:00:02.0", "0x8086", "0x100e", "0x1af4"), BareMetal,
          "QEMU" },
        { "virtio devices alone", PciFunction(Devices + "0000:00:03.0", "0x1af4", "0x1000", "0x1af4"), BareMetal,
          "a hypervisor with virtio devices" },
        { "KVM under libvirt", { { Dmi + "sys_vendor", "Red Hat\n" }, { Dmi + "product_name", "KVM\n" } }, NoCpuid, "KVM" },
        { "VirtualBox", { { Dmi + "sys_vendor", "innotek GmbH\n" }, { Dmi + "product_name", "VirtualBox\n" },
                          { Dmi + "board_vendor", "Oracle Corporation\n" } }, NoCpuid, "VirtualBox" },
        { "VMware", { { Dmi + "sys_vendor", "VMware, Inc.\n" }, { Dmi + "product_name", "VMware7,1\n" } }, NoCpuid, "VMware" },
        { "Hyper-V", { { Dmi + "sys_vendor", "Microsoft Corporation\n" }, { Dmi + "product_name", "Virtual Machine\n" } },
          NoCpuid, "Hyper-V" },
        { "Xen HVM", { { Dmi + "sys_vendor", "Xen\n" }, { Dmi + "product_name", "HVM domU\n" } }, NoCpuid, "Xen" },
        { "Parallels", { { Dmi + "board_vendor", "Parallels Software International Inc.\n" } }, NoCpuid, "Parallels" },
        { "only the CPU flag", { { "/proc/cpuinfo", GuestCpu } }, NoCpuid, "a hypervisor that the firmware does not name" },
        { "only a CPUID signature nobody knows", {}, Unnamed, "a hypervisor that the processor does not name" },
        { "a physical machine",
          Joined({ { Dmi + "sys_vendor", "Dell Inc.\n" }, { Dmi + "product_name", "OptiPlex 7090\n" },
                   { "/proc/cpuinfo", HostCpu } },
                 PciFunction(Devices + "0000:00:1f.2", "0x8086", "0x43d2", "0x1028")),
          BareMetal, None },
        { "flag name inside another word", { { "/proc/cpuinfo", "flags\t\t: fpu nothypervisor\n" } }, NoCpuid, None },
        { "a Microsoft laptop", { { Dmi + "sys_vendor", "Microsoft Corporation\n" }, { Dmi + "product_name", "Surface Laptop 4\n" },
                                  { "/proc/cpuinfo", HostCpu } }, BareMetal, None },
    };
    for (const MachineCase& Case : Cases) {
        Entries Links;
        for (const auto& [Path, Contents] : Case.Files)
            if (Path.compare(0, Devices.size(), Devices) == 0 && Path.size() > Devices.size() + 12)
                Links.push_back({ "/sys/bus/pci/devices/" + Path.substr(Devices.size(), 12),
                                  Path.substr(0, Devices.size() + 12) });
        std::sort(Links.begin(), Links.end());
        Links.erase(std::unique(Links.begin(), Links.end()), Links.end());
        const KernelTree Tree(Case.Files, Links);
        const hwid::MachineFinding Finding = hwid::FindVirtualMachine(Tree.Root, Case.Cpu);
        EXPECT_EQ(Finding.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(Finding.Found, Case.Verdict != std::string(None)) << Case.What;
    }
}

TEST(FindVirtualMachine, ShowsTheValuesItRead)
{
    const std::string Device = "/sys/devices/pci0000:00/0000:00:02.0";
    const KernelTree Tree(Joined({ { "/sys/class/dmi/id/sys_vendor", "QEMU\n" },
                                   { "/sys/firmware/qemu_fw_cfg/rev", "3\n" },
                                   { "/proc/cpuinfo", "flags\t\t: fpu hypervisor\n" } },
                                 PciFunction(Device, "0x8086", "0x100e", "0x1af4")),
                          { { "/sys/bus/pci/devices/0000:00:02.0", Device } });
    const hwid::MachineFinding Finding
        = hwid::FindVirtualMachine(Tree.Root, { true, true, std::string("KVMKVMKVM\0\0\0", 12) });
    ASSERT_EQ(Finding.Facts.size(), 5u);
    EXPECT_EQ(FactValue(Finding.Facts, "/sys/class/dmi/id/sys_vendor"), "QEMU");
    EXPECT_EQ(FactValue(Finding.Facts, "/sys/firmware/qemu_fw_cfg"), "present");
    EXPECT_EQ(FactValue(Finding.Facts, "CPUID"), "hypervisor bit, leaf 0x40000000 KVMKVMKVM");
    EXPECT_EQ(FactValue(Finding.Facts, "/proc/cpuinfo"), "hypervisor flag");
    EXPECT_EQ(FactValue(Finding.Facts, "PCI devices"), "1 of 1 made by a hypervisor: 0000:00:02.0 (QEMU)");
    EXPECT_EQ(Finding.Hypervisor, "QEMU");
}

}
