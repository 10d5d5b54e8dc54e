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

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "mac_address.h"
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
    return std::string("the drive does not answer the identity request (") + strerror(Outcome.Error)
        + "): NVMe, virtio and most USB-bridge disks do not";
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
        OtherDisk Disk;
        Disk.Name = Name;
        Disk.Node = "/dev/" + Name;
        if (std::find(std::begin(FixedDriveNodes), std::end(FixedDriveNodes), Disk.Node)
            != std::end(FixedDriveNodes))
            continue;
        Disk.NodeExists = stat(Disk.Node.c_str(), &Status) == 0;
        Disks.push_back(Disk);
    }
    closedir(Directory);
    std::sort(Disks.begin(), Disks.end(),
              [](const OtherDisk& A, const OtherDisk& B) { return A.Name < B.Name; });
    return Disks;
}

}
