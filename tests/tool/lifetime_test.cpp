// What `hwid probe` makes of sysfs and procfs (hwid_lifetime and
// hwid_machine_kind), on small trees in the kernel's layout: the
// interfaces, disks, firmware names and container marks that a test machine
// cannot be made to have. The namespace fixture (probe.sh) and the VM tier
// check the same readers on real kernel objects.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "machine_kind.h"
#include "part_lifetime.h"

namespace {

namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>;

// A throwaway root holding the given files (path, contents) and symbolic
// links (path, target, as written: the readers take an absolute target
// inside the root).
class KernelTree {
public:
    KernelTree(const Entries& Files, const Entries& Links = {})
    {
        char Template[] = "/tmp/hwid-kernel-tree.XXXXXX";
        Root = mkdtemp(Template);
        for (const auto& [Path, Contents] : Files) {
            fs::create_directories(fs::path(Root + Path).parent_path());
            std::ofstream(Root + Path, std::ios::binary) << Contents;
        }
        for (const auto& [Path, Target] : Links) {
            fs::create_directories(fs::path(Root + Path).parent_path());
            fs::create_symlink(Target, Root + Path);
        }
    }
    KernelTree(const KernelTree&) = delete;
    KernelTree& operator=(const KernelTree&) = delete;
    ~KernelTree() { fs::remove_all(Root); }
    void Directory(const std::string& Path) { fs::create_directories(Root + Path); }

    std::string Root;
};

std::string FactValue(const std::vector<hwid::Fact>& Facts, const std::string& Key)
{
    for (const hwid::Fact& Fact : Facts)
        if (Fact.Key == Key)
            return Fact.Value;
    return "(no " + Key + ")";
}

const std::string Net = "/sys/class/net/eth0/";
const std::string Pci = "/sys/devices/pci0000:00/0000:00:03.0";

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
    const InterfaceCase Cases[] = {
        { "physical, permanent", { { Net + "addr_assign_type", "0\n" }, { Net + "type", "1\n" } },
          PhysicalLinks, false, "permanent address of a physical device", "physical, driver e1000", true },
        { "physical, set by a tool", { { Net + "addr_assign_type", "3\n" } }, PhysicalLinks, false,
          "set by software: lasts as long as whatever sets it", "physical, driver e1000", false },
        { "physical without a driver", { { Net + "addr_assign_type", "0\n" }, { Pci + "/vendor", "0x8086\n" } },
          { { Net + "device", Pci } },
          false, "permanent address of a physical device", "physical, no driver bound", true },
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
        const hwid::PartLifetime Part = hwid::InterfaceLifetime(Tree.Root, "eth0", 4, Mac);
        EXPECT_EQ(Part.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(FactValue(Part.Facts, "device"), Case.Device) << Case.What;
        EXPECT_EQ(Part.Lasts, Case.Lasts) << Case.What;
    }
}

TEST(InterfaceLifetime, ShowsWhatItRead)
{
    const KernelTree Tree({ { Net + "ifindex", "4\n" }, { Net + "address", "0a:f0:12:34:56:78\n" },
                            { Net + "addr_assign_type", "3\n" }, { Net + "type", "1\n" },
                            { Net + "iflink", "5\n" } });
    const hwid::PartLifetime Part = hwid::InterfaceLifetime(Tree.Root, "eth0", 4, "0A:F0:12:34:56:78");
    EXPECT_EQ(Part.Name, "eth0");
    EXPECT_EQ(FactValue(Part.Facts, "addr_assign_type"), "3 (set)");
    EXPECT_EQ(FactValue(Part.Facts, "device"), "virtual: veth, macvlan or the like (linked to interface 5)");
    EXPECT_EQ(FactValue(Part.Facts, "type"), "1 (Ethernet)");
}

// Sysfs shows the network namespace it was mounted in, which need not be
// the one whose interface answered: an interface of the same name there
// differs in its index or its address.
TEST(InterfaceLifetime, ClaimsNothingOfAnotherNamespacesInterface)
{
    const KernelTree Tree({ { Net + "ifindex", "2\n" }, { Net + "address", "52:54:00:12:34:56\n" },
                            { Net + "addr_assign_type", "0\n" }, { Pci + "/vendor", "0x8086\n" } },
                          { { Net + "device", Pci } });
    const char* const Foreign = "not known: sysfs shows another network namespace's interface of this name";
    const hwid::PartLifetime OtherIndex = hwid::InterfaceLifetime(Tree.Root, "eth0", 7, "52:54:00:12:34:56");
    EXPECT_EQ(OtherIndex.Verdict, Foreign);
    EXPECT_EQ(FactValue(OtherIndex.Facts, "ifindex"), "2 in sysfs, 7 here");
    EXPECT_FALSE(OtherIndex.Lasts);
    const hwid::PartLifetime OtherAddress = hwid::InterfaceLifetime(Tree.Root, "eth0", 2, "0A:F0:12:34:56:78");
    EXPECT_EQ(OtherAddress.Verdict, Foreign);
    EXPECT_EQ(FactValue(OtherAddress.Facts, "address"), "52:54:00:12:34:56 in sysfs, 0A:F0:12:34:56:78 here");
    EXPECT_FALSE(OtherAddress.Lasts);
    EXPECT_TRUE(hwid::InterfaceLifetime(Tree.Root, "eth0", 2, "52:54:00:12:34:56").Lasts);

    const hwid::PartLifetime Absent = hwid::InterfaceLifetime(Tree.Root, "eth1", 3, "0A:F0:12:34:56:78");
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
};

TEST(DriveLifetime, TransportAndHypervisorFromSysfs)
{
    const char* const Physical = "serial of a physical drive";
    const DiskCase Cases[] = {
        { "SATA disk", "/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda",
          "ATA     ", "WDC WD10EZEX-08W\n", "ATA", Physical, true },
        { "SAS disk", "/pci0000:00/0000:00:02.0/0000:02:00.0/host4/target4:0:1/4:0:1:0/block/sda",
          "SEAGATE ", "ST600MM0006     ", "SCSI", Physical, true },
        { "old IDE driver", "/pci0000:00/0000:00:01.1/ide0/0.0/block/hda", nullptr, "ST340016A",
          "ATA", Physical, true },
        { "QEMU ATA disk", "/pci0000:00/0000:00:01.1/ata1/host0/target0:0:0/0:0:0:0/block/sda",
          "ATA     ", "QEMU HARDDISK   ", "ATA",
          "serial chosen by the hypervisor (QEMU): lasts as long as the virtual machine's configuration keeps it",
          false },
        { "QEMU SCSI disk", "/pci0000:00/0000:00:05.0/host2/target2:0:0/2:0:0:0/block/sdb",
          "QEMU    ", "QEMU HARDDISK   ", "SCSI",
          "serial chosen by the hypervisor (QEMU): lasts as long as the virtual machine's configuration keeps it",
          false },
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
          "SanDisk ", "Ultra           ", "USB", "serial of a USB disk: answers only while it is plugged in",
          false },
        { "NVMe", "/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", nullptr, nullptr, "NVMe",
          "not known: sysfs does not say how this disk is attached", false },
    };
    for (const DiskCase& Case : Cases) {
        const std::string Disk = std::string("/sys/devices") + Case.DevicePath;
        const std::string Device = Disk.substr(0, Disk.find("/block/"));
        Entries Files = { { Disk + "/dev", "8:16\n" } };
        if (Case.Vendor != nullptr)
            Files.push_back({ Device + "/vendor", Case.Vendor });
        if (Case.Model != nullptr)
            Files.push_back({ Device + "/model", Case.Model });
        const KernelTree Tree(Files, { { "/sys/dev/block/8:16", "../../devices" + std::string(Case.DevicePath) },
                                       { Disk + "/device", Device } });
        const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sdb", 8, 16);
        EXPECT_EQ(Part.Name, "/dev/sdb");
        EXPECT_EQ(FactValue(Part.Facts, "transport"), Case.Transport) << Case.What;
        EXPECT_EQ(FactValue(Part.Facts, "sysfs"), Disk) << Case.What;
        EXPECT_EQ(Part.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(Part.Lasts, Case.Lasts) << Case.What;
    }
}

TEST(DriveLifetime, ShowsVendorAndModelWithoutPadding)
{
    const std::string Disk = "/sys/devices/pci0000:00/0000:00:01.1/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    const KernelTree Tree({ { Disk + "/../../vendor", "ATA     \n" }, { Disk + "/../../model", "QEMU HARDDISK   \n" } },
                          { { "/sys/dev/block/8:0", "../.." + Disk.substr(4) }, { Disk + "/device", "../.." } });
    const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 0);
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
    const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 1);
    EXPECT_EQ(FactValue(Part.Facts, "sysfs"), Disk);
    EXPECT_EQ(FactValue(Part.Facts, "model"), "VBOX HARDDISK");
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
        const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 0);
        EXPECT_EQ(FactValue(Part.Facts, "sysfs"), Case.Sysfs) << Case.What;
        EXPECT_EQ(FactValue(Part.Facts, "model"), Case.Model) << Case.What;
    }
}

TEST(DriveLifetime, ClaimsNothingWithoutTheDisk)
{
    const KernelTree Tree({});
    const hwid::PartLifetime Part = hwid::DriveLifetime(Tree.Root, "/dev/sda", 8, 0);
    EXPECT_EQ(Part.Verdict, "not known: sysfs does not show the disk behind this node");
    EXPECT_EQ(FactValue(Part.Facts, "sysfs"), "/sys/dev/block/8:0 unreadable (No such file or directory)");
    EXPECT_FALSE(Part.Lasts);
}

const std::string HostCgroup = "0::/init.scope\n";
const std::string HostEnviron = std::string("HOME=/\0TERM=linux\0", 19);

struct ContainerCase {
    const char* What;
    Entries Files;
    const char* Verdict;
    Entries Facts;
};

TEST(FindContainer, FromTheMarksRuntimesLeave)
{
    const ContainerCase Cases[] = {
        { "a machine's own init", { { "/proc/1/environ", HostEnviron }, { "/proc/1/cgroup", HostCgroup } },
          "none found in /.dockerenv, /run/.containerenv, /proc/1/environ, /proc/1/cgroup", {} },
        { "Docker", { { "/.dockerenv", "" }, { "/proc/1/environ", HostEnviron },
                      { "/proc/1/cgroup", "0::/system.slice/docker-4f1c.scope\n" } },
          "Docker", { { "/.dockerenv", "present" }, { "/proc/1/cgroup", "/system.slice/docker-4f1c.scope" } } },
        { "Podman", { { "/run/.containerenv", "engine=\"podman-4.3.1\"\n" },
                      { "/proc/1/environ", std::string("container=podman\0HOME=/\0", 24) },
                      { "/proc/1/cgroup", "0::/\n" } },
          "Podman", { { "/run/.containerenv", "present" }, { "/proc/1/environ", "container=podman" } } },
        { "systemd-nspawn", { { "/proc/1/environ", std::string("container=systemd-nspawn\0", 25) },
                              { "/proc/1/cgroup", "0::/\n" } },
          "systemd-nspawn", { { "/proc/1/environ", "container=systemd-nspawn" } } },
        { "Kubernetes, cgroup v1",
          { { "/proc/1/environ", HostEnviron },
            { "/proc/1/cgroup", "12:cpuset:/\n4:memory:/kubepods/besteffort/pod3a1c/9b2e\n0::/\n" } },
          "Kubernetes", { { "/proc/1/cgroup", "/kubepods/besteffort/pod3a1c/9b2e" } } },
    };
    for (const ContainerCase& Case : Cases) {
        const KernelTree Tree(Case.Files);
        const hwid::MachineFinding Finding = hwid::FindContainer(Tree.Root);
        EXPECT_EQ(Finding.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(Finding.Found, !Case.Facts.empty()) << Case.What;
        Entries Facts;
        for (const hwid::Fact& Fact : Finding.Facts)
            Facts.push_back({ Fact.Key, Fact.Value });
        EXPECT_EQ(Facts, Case.Facts) << Case.What;
    }
}

TEST(FindContainer, SaysWhatItCouldNotRead)
{
    KernelTree Tree({ { "/proc/1/cgroup", HostCgroup } });
    Tree.Directory("/proc/1/environ");
    const hwid::MachineFinding Finding = hwid::FindContainer(Tree.Root);
    EXPECT_FALSE(Finding.Found);
    EXPECT_EQ(FactValue(Finding.Facts, "/proc/1/environ"), "unreadable (Is a directory)");
}

struct MachineCase {
    const char* What;
    Entries Files;
    const char* Verdict;
    bool Found;
};

TEST(FindVirtualMachine, FromFirmwareNamesAndTheCpuFlag)
{
    const std::string Dmi = "/sys/class/dmi/id/";
    const std::string GuestCpu = "processor\t: 0\nflags\t\t: fpu vme sse2 hypervisor lahf_lm\n";
    const std::string HostCpu = "processor\t: 0\nflags\t\t: fpu vme sse2 lahf_lm\n";
    const MachineCase Cases[] = {
        { "QEMU", { { Dmi + "sys_vendor", "QEMU\n" }, { Dmi + "product_name", "Standard PC (i440FX + PIIX, 1996)\n" },
                    { "/proc/cpuinfo", GuestCpu } }, "QEMU", true },
        { "KVM under libvirt", { { Dmi + "sys_vendor", "Red Hat\n" }, { Dmi + "product_name", "KVM\n" } }, "KVM", true },
        { "VirtualBox", { { Dmi + "sys_vendor", "innotek GmbH\n" }, { Dmi + "product_name", "VirtualBox\n" },
                          { Dmi + "board_vendor", "Oracle Corporation\n" } }, "VirtualBox", true },
        { "VMware", { { Dmi + "sys_vendor", "VMware, Inc.\n" }, { Dmi + "product_name", "VMware7,1\n" } }, "VMware", true },
        { "Hyper-V", { { Dmi + "sys_vendor", "Microsoft Corporation\n" }, { Dmi + "product_name", "Virtual Machine\n" } },
          "Hyper-V", true },
        { "Xen HVM", { { Dmi + "sys_vendor", "Xen\n" }, { Dmi + "product_name", "HVM domU\n" } }, "Xen", true },
        { "Parallels", { { Dmi + "board_vendor", "Parallels Software International Inc.\n" } }, "Parallels", true },
        { "only the CPU flag", { { "/proc/cpuinfo", GuestCpu } }, "a hypervisor that the firmware does not name", true },
        { "a physical machine", { { Dmi + "sys_vendor", "Dell Inc.\n" }, { Dmi + "product_name", "OptiPlex 7090\n" },
                                  { "/proc/cpuinfo", HostCpu } },
          "none found in /sys/class/dmi/id and /proc/cpuinfo", false },
        { "flag name inside another word", { { "/proc/cpuinfo", "flags\t\t: fpu nothypervisor\n" } },
          "none found in /sys/class/dmi/id and /proc/cpuinfo", false },
        { "a Microsoft laptop", { { Dmi + "sys_vendor", "Microsoft Corporation\n" }, { Dmi + "product_name", "Surface Laptop 4\n" },
                                  { "/proc/cpuinfo", HostCpu } },
          "none found in /sys/class/dmi/id and /proc/cpuinfo", false },
    };
    for (const MachineCase& Case : Cases) {
        const KernelTree Tree(Case.Files);
        const hwid::MachineFinding Finding = hwid::FindVirtualMachine(Tree.Root);
        EXPECT_EQ(Finding.Verdict, Case.Verdict) << Case.What;
        EXPECT_EQ(Finding.Found, Case.Found) << Case.What;
    }
}

TEST(FindVirtualMachine, ShowsTheValuesItRead)
{
    const KernelTree Tree(Entries{ { "/sys/class/dmi/id/sys_vendor", "QEMU\n" },
                                   { "/proc/cpuinfo", "flags\t\t: fpu hypervisor\n" } });
    const hwid::MachineFinding Finding = hwid::FindVirtualMachine(Tree.Root);
    ASSERT_EQ(Finding.Facts.size(), 2u);
    EXPECT_EQ(FactValue(Finding.Facts, "/sys/class/dmi/id/sys_vendor"), "QEMU");
    EXPECT_EQ(FactValue(Finding.Facts, "/proc/cpuinfo"), "hypervisor flag");
}

}
