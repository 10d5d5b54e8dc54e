// The machine identity's part readers on crafted trees in the kernel's
// layout: what a test machine cannot be made to have (physical NICs with
// every kind of address, a placeholder serial, 64 interfaces, files that
// cannot be read, links out of the root). The netns tier checks the network
// reader on the kernel's own virtual interfaces.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "identity_format.h"
#include "kernel_tree.h"
#include "machine_identity.h"
#include "machine_parts.h"
#include "part_choice_print.h"

namespace {

using hwid::PartCandidate;
using hwid::PartChoice;
using hwid::PartKind;

// What the injected permanent-address request answers, by interface name;
// a name not here gets no answer.
std::map<std::string, std::string> PermanentAddresses;

bool AnswerFromTable(const std::string& Name, unsigned char Address[6])
{
    const auto Found = PermanentAddresses.find(Name);
    if (Found == PermanentAddresses.end())
        return false;
    Found->second.copy(reinterpret_cast<char*>(Address), 6);
    return true;
}

std::string Bytes(const char* Text)
{
    return std::string(Text, 6);
}

const std::string Pci = "/sys/devices/pci0000:00/0000:00:03.0";

// A physical interface's directory: its device link and its files.
void AddInterface(KernelTree& Tree, const std::string& Name, const std::string& Assignment,
                  const std::string& Current)
{
    const std::string Dir = "/sys/class/net/" + Name;
    Tree.Directory(Pci + "/net/" + Name);
    Tree.Link(Dir + "/device", Pci);
    if (!Assignment.empty())
        Tree.File(Dir + "/addr_assign_type", Assignment + "\n");
    Tree.File(Dir + "/address", Current + "\n");
}

std::vector<PartCandidate> OfKind(const std::vector<PartCandidate>& Candidates, PartKind Kind)
{
    std::vector<PartCandidate> Found;
    for (const PartCandidate& Candidate : Candidates)
        if (Candidate.Kind == Kind)
            Found.push_back(Candidate);
    return Found;
}

// The composed identity of the taken candidates.
std::string ComposedUnderTestKey(const std::vector<PartCandidate>& Candidates)
{
    std::vector<hwid::RawPart> Parts;
    for (const PartCandidate& Candidate : Candidates)
        if (Candidate.Choice == PartChoice::Taken)
            Parts.push_back(hwid::RawPart{ Candidate.Kind, Candidate.Value });
    std::string Text;
    EXPECT_EQ(hwid::ComposeMachineIdentity(Parts, "an application key for the tests", Text), "");
    return Text;
}

std::size_t CountOf(const std::string& Text, const std::string& Piece)
{
    std::size_t Count = 0;
    for (std::string::size_type At = Text.find(Piece); At != std::string::npos; At = Text.find(Piece, At + 1))
        ++Count;
    return Count;
}

class NetworkParts : public testing::Test {
protected:
    void TearDown() override { PermanentAddresses.clear(); }
};

TEST_F(NetworkParts, OnePhysicalInterfaceGivesItsPermanentAddressOrNothing)
{
    const std::string Own = Bytes("\x00\x1b\x21\x0a\x10\x01");
    const std::string Current = Bytes("\x00\x1b\x21\x0a\x10\x02");
    enum Permanent { NoAnswer, AnswersOwn, AnswersZeros };
    const struct {
        const char* Case;
        Permanent Kernel;
        std::string Assignment;  // "" for no addr_assign_type file
        const char* Address;     // the current address, as sysfs writes it
        PartChoice Choice;
        std::string Value;
    } Cases[] = {
        { "permanent address kept, current one set", AnswersOwn, "3", "00:1b:21:0a:10:02", PartChoice::Taken, Own },
        { "permanent address kept, current one random", AnswersOwn, "1", "00:1b:21:0a:10:02", PartChoice::Taken, Own },
        { "no permanent address, current one the device's", NoAnswer, "0", "00:1b:21:0a:10:02", PartChoice::Taken,
          Current },
        { "zero permanent address, current one the device's", AnswersZeros, "0", "00:1B:21:0A:10:02",
          PartChoice::Taken, Current },
        { "no permanent address, current one random", NoAnswer, "1", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one stolen", NoAnswer, "2", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one set", NoAnswer, "3", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "zero permanent address, current one set", AnswersZeros, "3", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, an assignment the kernel does not define", NoAnswer, "7", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, an assignment that is not a number", NoAnswer, "0x0", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one all zeros", NoAnswer, "0", "00:00:00:00:00:00",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one not of six bytes", NoAnswer, "0", "00:1b:21:0a:10",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one not hexadecimal", NoAnswer, "0", "00:1b:21:0a:10:0g",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, assignment not shown", NoAnswer, "", "00:1b:21:0a:10:02", PartChoice::Unreadable,
          "" },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        KernelTree Tree;
        AddInterface(Tree, "enp0s3", Case.Assignment, Case.Address);
        PermanentAddresses.clear();
        if (Case.Kernel != NoAnswer)
            PermanentAddresses["enp0s3"] = Case.Kernel == AnswersOwn ? Own : std::string(6, '\0');
        const std::vector<PartCandidate> Found
            = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::NetworkAddress);
        ASSERT_EQ(Found.size(), 1u);
        EXPECT_EQ(Found[0].Source, "enp0s3");
        EXPECT_EQ(Found[0].Choice, Case.Choice) << hwid::PartChoiceName(Found[0].Choice) << ": " << Found[0].Reason;
        EXPECT_EQ(Found[0].Value, Case.Value);
        EXPECT_FALSE(Found[0].Reason.empty());
    }
}

// An interface without a device behind it is virtual whatever the request
// answers for it, and so is one whose device link leads out of the root:
// the link is followed as if the root were "/", where nothing lies there.
TEST_F(NetworkParts, InterfaceWithoutADeviceInsideTheRootIsVirtual)
{
    const struct {
        const char* Case;
        const char* Target;  // of the device link; nullptr for none
    } Cases[] = {
        { "no device link", nullptr },
        { "a link to a path that exists only outside the root", "/proc/self" },
        { "a link that climbs out of the root", "../../../../../../../../../../proc/self" },
        { "a dangling link", "/sys/devices/pci0000:00/0000:00:1f.6" },
        { "a link that loops", "/sys/class/net/br0/device" },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        KernelTree Tree(Entries{ { "/sys/class/net/br0/addr_assign_type", "0\n" },
                                 { "/sys/class/net/br0/address", "00:1b:21:0a:10:02\n" } });
        if (Case.Target != nullptr)
            Tree.Link("/sys/class/net/br0/device", Case.Target);
        PermanentAddresses["br0"] = Bytes("\x00\x1b\x21\x0a\x10\x01");
        const std::vector<PartCandidate> Found
            = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::NetworkAddress);
        ASSERT_EQ(Found.size(), 1u);
        EXPECT_EQ(Found[0].Choice, PartChoice::Virtual) << Found[0].Reason;
        EXPECT_EQ(Found[0].Value, "");
    }
}

// Root reads a file of mode 000, so what makes the read fail here is
// something else in the file's place; a FIFO must not make it wait.
TEST_F(NetworkParts, AssignmentOrAddressThatCannotBeReadGivesNoPart)
{
    for (const char* File : { "addr_assign_type", "address" }) {
        for (const bool AsFifo : { false, true }) {
            SCOPED_TRACE(std::string(File) + (AsFifo ? " is a FIFO" : " is a directory"));
            KernelTree Tree;
            AddInterface(Tree, "enp0s3", "0", "00:1b:21:0a:10:02");
            const std::string Path = "/sys/class/net/enp0s3/" + std::string(File);
            std::filesystem::remove(Tree.Root + Path);
            if (AsFifo)
                Tree.Fifo(Path);
            else
                Tree.Directory(Path);
            const std::vector<PartCandidate> Found
                = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::NetworkAddress);
            ASSERT_EQ(Found.size(), 1u);
            EXPECT_EQ(Found[0].Choice, PartChoice::Unreadable) << Found[0].Reason;
            EXPECT_NE(Found[0].Reason.find(File), std::string::npos) << Found[0].Reason;
        }
    }
}

TEST_F(NetworkParts, SameAddressOnTwoInterfacesCountsOnce)
{
    KernelTree Tree;
    AddInterface(Tree, "enp0s3", "0", "00:1b:21:0a:10:01");
    AddInterface(Tree, "enp0s4", "3", "00:1b:21:0a:10:02");
    AddInterface(Tree, "enp0s5", "0", "00:1b:21:0a:10:01");
    PermanentAddresses["enp0s4"] = Bytes("\x00\x1b\x21\x0a\x10\x01");
    const std::vector<PartCandidate> Found
        = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::NetworkAddress);
    ASSERT_EQ(Found.size(), 3u);
    EXPECT_EQ(Found[0].Choice, PartChoice::Taken);
    EXPECT_EQ(Found[1].Choice, PartChoice::Repeat) << Found[1].Reason;
    EXPECT_EQ(Found[2].Choice, PartChoice::Repeat) << Found[2].Reason;
    EXPECT_NE(Found[1].Reason.find("enp0s3"), std::string::npos) << Found[1].Reason;
}

// The identity holds the devices' own addresses: other names and other
// current addresses on the same NICs give the same text. The format keeps
// 32 addresses; the survey takes all 64 and the composition chooses.
TEST_F(NetworkParts, IdentityFollowsTheDevicesNotTheirNamesOrCurrentAddresses)
{
    const int Interfaces = 64;
    KernelTree AsBooted;
    KernelTree Renamed;
    for (int Index = 0; Index < Interfaces; ++Index) {
        char Current[18];
        snprintf(Current, sizeof Current, "00:1b:21:0a:%02x:%02x", Index / 256, Index % 256);
        AddInterface(AsBooted, "enp" + std::to_string(Index) + "s0", "0", Current);
        AddInterface(Renamed, "lan" + std::to_string(Interfaces - Index), "3", "02:00:5e:00:00:01");
        PermanentAddresses["lan" + std::to_string(Interfaces - Index)]
            = std::string("\x00\x1b\x21\x0a", 4) + static_cast<char>(Index / 256) + static_cast<char>(Index % 256);
    }
    const std::vector<PartCandidate> Found
        = OfKind(hwid::SurveyMachineParts(AsBooted.Root, AnswerFromTable), PartKind::NetworkAddress);
    ASSERT_EQ(Found.size(), static_cast<std::size_t>(Interfaces));
    for (const PartCandidate& Candidate : Found)
        EXPECT_EQ(Candidate.Choice, PartChoice::Taken) << Candidate.Source << ": " << Candidate.Reason;

    const std::string Text = ComposedUnderTestKey(Found);
    EXPECT_EQ(CountOf(Text, ".n-"), hwid::identity_format::KindMaxParts[0]);
    EXPECT_EQ(ComposedUnderTestKey(hwid::SurveyMachineParts(Renamed.Root, AnswerFromTable)), Text);
}

}

namespace {

// A SCSI VPD page of code Code around Body.
std::string VpdPage(unsigned char Code, const std::string& Body)
{
    return std::string(1, '\0') + static_cast<char>(Code) + static_cast<char>(Body.size() >> 8)
        + static_cast<char>(Body.size() & 0xff) + Body;
}

// One designation descriptor of an identification page.
std::string Descriptor(unsigned char CodeSet, unsigned char Association, unsigned char Type, const std::string& Value)
{
    return std::string(1, static_cast<char>(CodeSet)) + static_cast<char>(Association << 4 | Type) + '\0'
        + static_cast<char>(Value.size()) + Value;
}

const unsigned char Binary = 1, Ascii = 2, Utf8 = 3;
const unsigned char OfUnit = 0, OfPort = 1;
const std::string NaaName = std::string("\x50\x00\xc5\x00\xa1\xb2\xc3\xd4", 8);
const std::string T10Name = "ATA     WDC WD40EFRX-68N WD-WCC4N1234567  ";

const std::string SataDevice = "/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
const std::string UsbDevice = "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
const std::string NvmeDevice = "/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
const std::string VirtioDevice = "/sys/devices/pci0000:00/0000:00:05.0/virtio2";

struct DiskCase {
    const char* Case;
    const char* Name;
    std::string Device;  // where its device link leads; "" for none
    Entries Files;       // under /sys/block/NAME
    PartChoice Choice;
    std::string Value;
};

class DiskParts : public testing::Test {};

TEST_F(DiskParts, EachDiskGivesItsSerialOrTheReasonItGivesNone)
{
    const std::string Serial = "S4EWNX0N123456";
    const DiskCase Cases[] = {
        { "NVMe, serial padded with blanks", "nvme0n1", NvmeDevice, { { "device/serial", Serial + "      \n" } },
          PartChoice::Taken, Serial },
        { "NVMe, empty serial", "nvme0n1", NvmeDevice, { { "device/serial", "\n" } }, PartChoice::NoSerial, "" },
        { "NVMe, serial of blanks", "nvme0n1", NvmeDevice, { { "device/serial", "                    \n" } },
          PartChoice::NoSerial, "" },
        { "NVMe, placeholder of zeros", "nvme0n1", NvmeDevice, { { "device/serial", "00000000000000000000\n" } },
          PartChoice::NoSerial, "" },
        { "NVMe, serial with a control character", "nvme0n1", NvmeDevice, { { "device/serial", "S4EW\x01NX0N\n" } },
          PartChoice::NoSerial, "" },
        { "NVMe, no serial file", "nvme0n1", NvmeDevice, {}, PartChoice::NoSerial, "" },
        { "SATA, unit serial number page", "sda", SataDevice,
          { { "device/vpd_pg80", VpdPage(0x80, "     WD-WCC4N1234567") } }, PartChoice::Taken, "WD-WCC4N1234567" },
        { "SATA, both pages: the unit serial number page wins", "sda", SataDevice,
          { { "device/vpd_pg80", VpdPage(0x80, "WD-WCC4N1234567") },
            { "device/vpd_pg83", VpdPage(0x83, Descriptor(Binary, OfUnit, 3, NaaName)) } },
          PartChoice::Taken, "WD-WCC4N1234567" },
        { "SCSI, only an identification page: its NAA name before its T10 name", "sda", SataDevice,
          { { "device/vpd_pg83", VpdPage(0x83, Descriptor(Ascii, OfUnit, 1, T10Name)
                                                   + Descriptor(Binary, OfUnit, 3, NaaName)) } },
          PartChoice::Taken, "naa.5000c500a1b2c3d4" },
        { "SCSI, only an identification page: a port's NAA name does not count", "sda", SataDevice,
          { { "device/vpd_pg83", VpdPage(0x83, Descriptor(Binary, OfPort, 3, NaaName)
                                                   + Descriptor(Ascii, OfUnit, 1, T10Name)) } },
          PartChoice::Taken, "t10.ATA     WDC WD40EFRX-68N WD-WCC4N1234567" },
        { "SCSI, only an identification page: EUI-64 before a SCSI name string", "sda", SataDevice,
          { { "device/vpd_pg83", VpdPage(0x83, Descriptor(Utf8, OfUnit, 8, std::string("iqn.2004-04.com.example:d1\0\0", 28))
                                                   + Descriptor(Binary, OfUnit, 2, std::string("\x00\x25\x38\x5b\x71\xb0\xa4\xa2", 8))) } },
          PartChoice::Taken, "eui.0025385b71b0a4a2" },
        { "SCSI, only an identification page: a SCSI name string", "sda", SataDevice,
          { { "device/vpd_pg83", VpdPage(0x83, Descriptor(Utf8, OfUnit, 8, std::string("iqn.2004-04.com.example:d1\0\0", 28))) } },
          PartChoice::Taken, "iqn.2004-04.com.example:d1" },
        { "SCSI, only an identification page: a UUID", "sda", SataDevice,
          { { "device/vpd_pg83", VpdPage(0x83, Descriptor(Binary, OfUnit, 0xa,
                                                          std::string("\x10\x00", 2) + std::string("\x12\x34\x56\x78\x9a\xbc\xde\xf0\x12\x34\x56\x78\x9a\xbc\xde\xf0", 16))) } },
          PartChoice::Taken, "uuid.123456789abcdef0123456789abcdef0" },
        { "SCSI, identification page of vendor-specific designators only", "sda", SataDevice,
          { { "device/vpd_pg83", VpdPage(0x83, Descriptor(Ascii, OfUnit, 0, "QM00001")) } }, PartChoice::NoSerial,
          "" },
        { "SCSI, identification page with a zero NAA name", "sda", SataDevice,
          { { "device/vpd_pg83", VpdPage(0x83, Descriptor(Binary, OfUnit, 3, std::string(8, '\0'))) } },
          PartChoice::NoSerial, "" },
        { "SCSI, identification page cut short", "sda", SataDevice,
          { { "device/vpd_pg83", VpdPage(0x83, Descriptor(Binary, OfUnit, 3, NaaName)).substr(0, 10) } },
          PartChoice::NoSerial, "" },
        { "SCSI, another page in vpd_pg80's place", "sda", SataDevice,
          { { "device/vpd_pg80", VpdPage(0x83, "WD-WCC4N1234567") } }, PartChoice::NoSerial, "" },
        { "SCSI, unit serial number page longer than its file", "sda", SataDevice,
          { { "device/vpd_pg80", VpdPage(0x80, "WD-WCC4N1234567").substr(0, 8) } }, PartChoice::NoSerial, "" },
        { "SCSI, unit serial number page of zeros", "sda", SataDevice,
          { { "device/vpd_pg80", VpdPage(0x80, "0000000000") } }, PartChoice::NoSerial, "" },
        { "SCSI, unit serial number page of blanks", "sda", SataDevice,
          { { "device/vpd_pg80", VpdPage(0x80, "        ") } }, PartChoice::NoSerial, "" },
        { "SCSI, neither page", "sda", SataDevice, {}, PartChoice::NoSerial, "" },
        { "virtio, serial set", "vda", VirtioDevice, { { "serial", "disk-7f3a\n" } }, PartChoice::Taken,
          "disk-7f3a" },
        { "virtio, no serial set", "vda", VirtioDevice, { { "serial", "" } }, PartChoice::NoSerial, "" },
        { "another kind of disk", "mmcblk0", "/sys/devices/platform/mmc0/mmc_host/mmc0/mmc0:0001",
          { { "device/serial", "0x1234abcd\n" } }, PartChoice::NoSerial, "" },
        { "removable media", "sdb", SataDevice,
          { { "removable", "1\n" }, { "device/vpd_pg80", VpdPage(0x80, "WD-WCC4N1234567") } }, PartChoice::Removable,
          "" },
        { "a disk on a USB bus", "sdc", UsbDevice,
          { { "removable", "0\n" }, { "device/vpd_pg80", VpdPage(0x80, "4C530001230521110353") } },
          PartChoice::Removable, "" },
        { "loop", "loop0", "", { { "loop/backing_file", "/var/lib/image\n" }, { "serial", "x1\n" } },
          PartChoice::NotAFixedDisk, "" },
        { "RAM disk", "ram0", "", {}, PartChoice::NotAFixedDisk, "" },
        { "device-mapper", "dm-0", "", { { "dm/uuid", "LVM-4fQx\n" } }, PartChoice::NotAFixedDisk, "" },
        { "md", "md0", "", { { "md/level", "raid1\n" } }, PartChoice::NotAFixedDisk, "" },
        { "zram", "zram0", "", { { "serial", "zram\n" } }, PartChoice::NotAFixedDisk, "" },
        { "a partition", "sda1", SataDevice, { { "partition", "1\n" }, { "device/vpd_pg80", VpdPage(0x80, "WD-1") } },
          PartChoice::NotAFixedDisk, "" },
        { "a device link out of the root", "sda", "../../../../../../../../../../proc/self",
          { { "device/vpd_pg80", VpdPage(0x80, "WD-WCC4N1234567") } }, PartChoice::NotAFixedDisk, "" },
    };
    for (const DiskCase& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        KernelTree Tree;
        const std::string Dir = "/sys/block/" + std::string(Case.Name);
        Tree.Directory(Dir);
        if (!Case.Device.empty()) {
            if (Case.Device[0] == '/')
                Tree.Directory(Case.Device);
            Tree.Link(Dir + "/device", Case.Device);
        }
        for (const auto& [Path, Contents] : Case.Files) {
            // A file "under the device" lies in the device's directory, as
            // in sysfs, where the link leads into the root.
            if (Path.compare(0, 7, "device/") == 0 && !Case.Device.empty() && Case.Device[0] == '/')
                Tree.File(Case.Device + Path.substr(6), Contents);
            else
                Tree.File(Dir + "/" + Path, Contents);
        }
        const std::vector<PartCandidate> Found
            = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::DiskSerial);
        ASSERT_EQ(Found.size(), 1u);
        EXPECT_EQ(Found[0].Source, Case.Name);
        EXPECT_EQ(Found[0].Choice, Case.Choice) << Found[0].Reason;
        EXPECT_EQ(Found[0].Value, Case.Value);
        EXPECT_FALSE(Found[0].Reason.empty());
    }
}

// Root reads a file of mode 000, so what makes the read fail here is
// something else in the file's place; a FIFO must not make it wait.
TEST_F(DiskParts, SerialFileThatCannotBeReadGivesNoPart)
{
    const struct {
        const char* Name;
        std::string Device;
        const char* File;  // under the device, or the disk where it starts with "/"
    } Disks[] = {
        { "nvme0n1", NvmeDevice, "/serial" },
        { "sda", SataDevice, "/vpd_pg80" },
        { "vda", VirtioDevice, "" },
    };
    for (const auto& Disk : Disks) {
        for (const bool AsFifo : { false, true }) {
            SCOPED_TRACE(std::string(Disk.Name) + (AsFifo ? ": a FIFO" : ": a directory"));
            KernelTree Tree;
            const std::string Dir = "/sys/block/" + std::string(Disk.Name);
            Tree.Directory(Disk.Device);
            Tree.Link(Dir + "/device", Disk.Device);
            const std::string Path = *Disk.File != '\0' ? Disk.Device + Disk.File : Dir + "/serial";
            if (AsFifo)
                Tree.Fifo(Path);
            else
                Tree.Directory(Path);
            const std::vector<PartCandidate> Found
                = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::DiskSerial);
            ASSERT_EQ(Found.size(), 1u);
            EXPECT_EQ(Found[0].Choice, PartChoice::Unreadable) << Found[0].Reason;
        }
    }
}

// The namespaces of one NVMe controller share its serial, and so do the
// paths to one SCSI disk: each serial counts once, whatever the order.
TEST_F(DiskParts, SameSerialOnTwoDisksCountsOnce)
{
    KernelTree Tree;
    Tree.File(NvmeDevice + "/serial", "S4EWNX0N123456\n");
    for (const char* Name : { "nvme0n1", "nvme0n2" })
        Tree.Link("/sys/block/" + std::string(Name) + "/device", NvmeDevice);
    Tree.File(SataDevice + "/vpd_pg80", VpdPage(0x80, "S4EWNX0N123456"));
    Tree.Link("/sys/block/sda/device", SataDevice);
    const std::vector<PartCandidate> Found
        = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::DiskSerial);
    ASSERT_EQ(Found.size(), 3u);
    EXPECT_EQ(Found[0].Source, "nvme0n1");
    EXPECT_EQ(Found[0].Choice, PartChoice::Taken);
    EXPECT_EQ(Found[1].Choice, PartChoice::Repeat) << Found[1].Reason;
    EXPECT_EQ(Found[2].Choice, PartChoice::Repeat) << Found[2].Reason;
    EXPECT_EQ(hwid::ReadMachineParts(Tree.Root).size(), 1u);
}

// The disks are the same whichever controller order names them: the
// identity holds their serials, not their names.
TEST_F(DiskParts, IdentityFollowsTheSerialsNotTheDiskNames)
{
    KernelTree First;
    KernelTree Swapped;
    const char* Serials[] = { "WD-WCC4N1234567", "WD-WCC4N7654321" };
    const char* Names[] = { "sda", "sdb" };
    for (int Index = 0; Index < 2; ++Index) {
        const std::string Device = SataDevice.substr(0, SataDevice.size() - 1) + std::to_string(Index);
        First.File(Device + "/vpd_pg80", VpdPage(0x80, Serials[Index]));
        First.Link("/sys/block/" + std::string(Names[Index]) + "/device", Device);
        Swapped.File(Device + "/vpd_pg80", VpdPage(0x80, Serials[Index]));
        Swapped.Link("/sys/block/" + std::string(Names[1 - Index]) + "/device", Device);
    }
    const std::string Text = ComposedUnderTestKey(hwid::SurveyMachineParts(First.Root, AnswerFromTable));
    EXPECT_EQ(CountOf(Text, ".d-"), 2u);
    EXPECT_EQ(ComposedUnderTestKey(hwid::SurveyMachineParts(Swapped.Root, AnswerFromTable)), Text);
}

}

namespace {

// Every candidate of this machine as one line each: source, choice, value.
std::string SurveyOfThisMachine()
{
    std::string Lines;
    for (const PartCandidate& Candidate : hwid::SurveyMachineParts("/", hwid::ReadPermanentAddress))
        Lines += Candidate.Source + " " + hwid::PartChoiceName(Candidate.Choice) + " " + Candidate.Value + "\n";
    return Lines;
}

// The identity reads nothing that only root can read: the user nobody
// gets the same parts, taken and left out for the same reasons, on
// whatever devices this machine has.
TEST(ThisMachine, NobodyGetsTheSamePartsAsRoot)
{
    if (geteuid() != 0) {
        if (const char* Ci = std::getenv("CI"); Ci != nullptr && std::string(Ci) == "true")
            FAIL() << "needs root to switch to the user nobody (CI=true: this test must run)";
        GTEST_SKIP() << "needs root to switch to the user nobody";
    }
    const std::string AsRoot = SurveyOfThisMachine();
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        close(Pipe[0]);
        const gid_t NoGroup = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(NoGroup) != 0 || setuid(65534) != 0)
            _exit(2);
        const std::string AsNobody = SurveyOfThisMachine();
        const bool Written = write(Pipe[1], AsNobody.data(), AsNobody.size())
            == static_cast<ssize_t>(AsNobody.size());
        _exit(Written ? 0 : 3);
    }
    close(Pipe[1]);
    std::string AsNobody;
    char Buffer[4096];
    for (ssize_t Count; (Count = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        AsNobody.append(Buffer, static_cast<std::size_t>(Count));
    close(Pipe[0]);
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the child as nobody failed: " << Status;
    EXPECT_EQ(AsNobody, AsRoot);
}

}
