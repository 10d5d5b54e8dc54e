// Diagnosis behind `hwid probe`. Each interface and node is asked through
// libhwid's own requests (probe_steps.h), which also tell at which step
// a silent one stopped and with what errno; the reasons are read from that,
// so the diagnosis is of the very requests the identity makes.
#include "device_probe.h"

#include <dirent.h>
#include <grp.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kernel_files.h"
#include "mac_address.h"
#include "machine_parts.h"
#include "probe_steps.h"
#include "record_format.h"

namespace hwid {

namespace {

std::string WhyInterfaceIsSilent(const ProbeOutcome& Outcome)
{
    if (Outcome.Step == ProbeStep::InterfaceName)
        return "the name does not fit the kernel's interface name field";
    if (Outcome.Step == ProbeStep::Socket)
        return std::string("cannot open a socket to ask: ") + strerror(Outcome.Error);
    // SIOCGIFHWADDR looks the interface up by name first.
    if (Outcome.Error == ENODEV)
        return "no such interface";
    return std::string("the kernel reports no hardware address: ") + strerror(Outcome.Error);
}

std::string GroupName(gid_t Group)
{
    struct group Entry;
    struct group* Found = nullptr;
    char Buffer[1024];
    if (getgrgid_r(Group, &Entry, Buffer, sizeof Buffer, &Found) == 0 && Found != nullptr)
        return Found->gr_name;
    return std::to_string(Group);
}

// The node itself is looked at only to say what the failed step means for
// it: whether it is a block device, and which group may read it.
std::string WhyNodeIsSilent(const std::string& Path, const ProbeOutcome& Outcome)
{
    if (Outcome.Step == ProbeStep::Open && Outcome.Error == ENOENT) {
        if (Path.compare(0, 7, "/dev/hd") == 0)
            return "no such device node: the IDE names /dev/hd* do not exist on Linux 5.14 and later";
        return "no such device node: no SATA, SCSI or USB disk has this name here";
    }
    struct stat Status;
    if (stat(Path.c_str(), &Status) != 0)
        return std::string("cannot be examined: ") + strerror(errno);
    if (!S_ISBLK(Status.st_mode))
        return "not a block device, so no drive can answer there";
    if (Outcome.Step == ProbeStep::Open) {
        if (Outcome.Error == EACCES || Outcome.Error == EPERM)
            return "permission denied: reading it needs root or the group \""
                + GroupName(Status.st_gid) + "\"";
        return std::string("cannot be opened: ") + strerror(Outcome.Error);
    }
    // The kernel answers the request on a partition's node only to a
    // process with CAP_SYS_RAWIO, and others get ENOTTY.
    const std::string Number = std::to_string(major(Status.st_rdev)) + ":" + std::to_string(minor(Status.st_rdev));
    if (Outcome.Error == ENOTTY && PathExists("/sys/dev/block/" + Number + "/partition"))
        return "a partition's node: the kernel answers the identity request there only to root "
               "(CAP_SYS_RAWIO), and to others only on the disk's own node";
    return std::string("the drive does not answer the identity request (") + strerror(Outcome.Error)
        + "): NVMe, virtio and most USB-bridge disks do not";
}

// The disk in sysfs behind the block device Device, partitions taken to
// their disk, e.g. "/sys/devices/.../block/sda"; "" when sysfs shows none.
std::string DiskOfDevice(dev_t Device)
{
    std::string Disk;
    int Error;
    if (!ResolveUnderRoot("/", "/sys/dev/block/" + std::to_string(major(Device)) + ":" + std::to_string(minor(Device)),
                          Disk, Error))
        return "";
    if (PathExists(Disk + "/partition"))
        Disk.erase(Disk.find_last_of('/'));
    return Disk;
}

bool IsFixedInterface(const std::string& Name)
{
    for (const char* Fixed : FixedInterfaces)
        if (Name == Fixed)
            return true;
    return false;
}

}

std::vector<ProbeAnswer> ProbeInterfaces()
{
    std::vector<ProbeAnswer> Answers;
    for (const char* Name : FixedInterfaces) {
        ProbeAnswer Answer;
        Answer.Name = Name;
        unsigned char Mac[MacAddressLength];
        const ProbeOutcome Outcome = ProbeMacAddress(Name, Mac);
        if (Outcome.Answered()) {
            Answer.Answers = true;
            Answer.Value = FormatMacBytes(Mac, sizeof Mac);
            if (std::all_of(Mac, Mac + sizeof Mac, [](unsigned char Byte) { return Byte == 0; }))
                Answer.Reason = "all zeros: the interface has no hardware address of its own";
        } else {
            Answer.Reason = WhyInterfaceIsSilent(Outcome);
        }
        Answers.push_back(Answer);
    }
    return Answers;
}

std::vector<ProbeAnswer> ProbeDriveNodes()
{
    std::vector<ProbeAnswer> Answers;
    for (const char* Node : FixedDriveNodes) {
        ProbeAnswer Answer;
        Answer.Name = Node;
        const ProbeOutcome Outcome = ProbeDriveSerial(Node, Answer.Value);
        if (Outcome.Answered())
            Answer.Answers = true;
        else
            Answer.Reason = WhyNodeIsSilent(Node, Outcome);
        Answers.push_back(Answer);
    }
    return Answers;
}

std::vector<OtherInterface> ListOtherInterfaces()
{
    std::vector<OtherInterface> Others;
    struct ifaddrs* List = nullptr;
    if (getifaddrs(&List) != 0)
        return Others;
    for (const struct ifaddrs* Item = List; Item != nullptr; Item = Item->ifa_next) {
        // One AF_PACKET entry per link, whether up or down.
        if (Item->ifa_addr == nullptr || Item->ifa_addr->sa_family != AF_PACKET)
            continue;
        if ((Item->ifa_flags & IFF_LOOPBACK) != 0 || IsFixedInterface(Item->ifa_name))
            continue;
        OtherInterface Other;
        Other.Name = Item->ifa_name;
        const struct sockaddr_ll* Link = reinterpret_cast<const struct sockaddr_ll*>(Item->ifa_addr);
        if (Link->sll_halen == MacAddressLength)
            Other.Mac = FormatMacBytes(Link->sll_addr, Link->sll_halen);
        Others.push_back(Other);
    }
    freeifaddrs(List);
    return Others;
}

std::vector<OtherDisk> ListOtherDisks(const std::string& SysBlock)
{
    std::vector<OtherDisk> Disks;
    std::vector<std::string> ReadDisks;
    for (const char* Node : FixedDriveNodes) {
        struct stat Status;
        if (stat(Node, &Status) == 0 && S_ISBLK(Status.st_mode))
            ReadDisks.push_back(DiskOfDevice(Status.st_rdev));
    }
    DIR* Directory = opendir(SysBlock.c_str());
    if (Directory == nullptr)
        return Disks;
    while (const struct dirent* Entry = readdir(Directory)) {
        const std::string Name = Entry->d_name;
        if (Name[0] == '.')
            continue;
        // Only disks with hardware behind them have a "device" link.
        struct stat Status;
        if (stat((SysBlock + "/" + Name + "/device").c_str(), &Status) != 0)
            continue;
        std::string Number;
        int Error;
        unsigned Major = 0, Minor = 0;
        if (!ReadKernelValue(SysBlock + "/" + Name + "/dev", Number, Error)
            || sscanf(Number.c_str(), "%u:%u", &Major, &Minor) != 2)
            continue;
        const std::string Disk = DiskOfDevice(makedev(Major, Minor));
        if (std::find(ReadDisks.begin(), ReadDisks.end(), Disk) != ReadDisks.end())
            continue;
        OtherDisk Other;
        Other.Name = Name;
        Other.Node = "/dev/" + Name;
        const bool NodeFound = stat(Other.Node.c_str(), &Status) == 0;
        Other.NodeExists = NodeFound && S_ISBLK(Status.st_mode) && Status.st_rdev == makedev(Major, Minor);
        Other.NodeIsAnothers = NodeFound && !Other.NodeExists;
        Disks.push_back(Other);
    }
    closedir(Directory);
    std::sort(Disks.begin(), Disks.end(),
              [](const OtherDisk& A, const OtherDisk& B) { return A.Name < B.Name; });
    return Disks;
}

std::string PermanentAddressText(const std::string& Name)
{
    unsigned char Address[MacAddressLength];
    if (!ReadPermanentAddress(Name, Address)
        || std::all_of(Address, Address + MacAddressLength, [](unsigned char Byte) { return Byte == 0; }))
        return "";
    return FormatMacBytes(Address, MacAddressLength);
}

}
