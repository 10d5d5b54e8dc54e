// Diagnosis behind `hwid probe`. libhwid's own probes decide whether an
// interface or node answers, so the answer is the one the identity gets;
// when one stays silent the request is retraced step by step here to learn
// why, since libhwid deliberately reports no errors.
#include "device_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <ifaddrs.h>
#include <linux/hdreg.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hwid.h"
#include "identity_record.h"

namespace hwid {

namespace {

// The interfaces that libhwid's GetAllNetworkDevices asks for.
const char* const FixedInterfaces[] = { "eth0", "eth1", "wlan0", "wlan1" };

const char HexDigits[] = "0123456789ABCDEF";

std::string FormatMac(const unsigned char* Bytes)
{
    std::string Result;
    for (int i = 0; i < 6; ++i) {
        if (i != 0)
            Result.push_back(':');
        Result.push_back(HexDigits[Bytes[i] >> 4]);
        Result.push_back(HexDigits[Bytes[i] & 15]);
    }
    return Result;
}

std::vector<std::string> FixedDriveNodes()
{
    const Kestrin::AnsiString List(LinuxDeviceList);
    Kestrin::AnsiStringUtils Util;
    std::vector<std::string> Nodes;
    const int Count = Util.WordsCount(List, ";");
    for (int i = 0; i < Count; ++i)
        Nodes.push_back(Util.ExtractWord(List, i, ";"));
    return Nodes;
}

std::string WhyInterfaceIsSilent(const char* Name)
{
    if (if_nametoindex(Name) == 0)
        return "no such interface";
    const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
    if (Socket < 0)
        return std::string("cannot open a socket to ask: ") + strerror(errno);
    struct ifreq Request;
    memset(&Request, 0, sizeof Request);
    strncpy(Request.ifr_name, Name, IFNAMSIZ - 1);
    const int Status = ioctl(Socket, SIOCGIFHWADDR, &Request);
    const int Error = errno;
    close(Socket);
    if (Status == 0)
        return "did not answer at first, answered when asked again: the interface is changing";
    return std::string("the kernel reports no hardware address: ") + strerror(Error);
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

std::string WhyNodeIsSilent(const std::string& Path)
{
    struct stat Status;
    if (stat(Path.c_str(), &Status) != 0) {
        if (errno != ENOENT)
            return std::string("cannot be examined: ") + strerror(errno);
        if (Path.compare(0, 7, "/dev/hd") == 0)
            return "no such device node: the IDE names /dev/hd* do not exist on Linux 5.14 and later";
        return "no such device node: no SATA, SCSI or USB disk has this name here";
    }
    if (!S_ISBLK(Status.st_mode))
        return "not a block device, so no drive can answer there";

    const int Device = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Device < 0) {
        if (errno == EACCES || errno == EPERM)
            return "permission denied: reading it needs root or the group \""
                + GroupName(Status.st_gid) + "\"";
        return std::string("cannot be opened: ") + strerror(errno);
    }
    struct hd_driveid Identity;
    const int Answer = ioctl(Device, HDIO_GET_IDENTITY, &Identity);
    const int Error = errno;
    close(Device);
    if (Answer == 0)
        return "did not answer at first, answered when asked again: the drive is changing";
    return std::string("the drive does not answer the identity request (") + strerror(Error)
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
        Kestrin::AnsiString Entry;
        GetMacAddresByDevice(const_cast<char*>(Name), Entry);
        if (Entry.size() == 13) {
            Answer.Answers = true;
            for (int i = 0; i < 12; i += 2)
                Answer.Value.append(i == 0 ? "" : ":").append(Entry, i, 2);
            if (Entry.compare(0, 12, "000000000000") == 0)
                Answer.Reason = "all zeros: the interface has no hardware address of its own";
        } else {
            Answer.Reason = WhyInterfaceIsSilent(Name);
        }
        Answers.push_back(Answer);
    }
    return Answers;
}

std::vector<ProbeAnswer> ProbeDriveNodes()
{
    std::vector<ProbeAnswer> Answers;
    const std::vector<std::string> Nodes = FixedDriveNodes();
    for (std::vector<std::string>::size_type i = 0; i < Nodes.size(); ++i) {
        ProbeAnswer Answer;
        Answer.Name = Nodes[i];
        Kestrin::AnsiString Entry;
        GetSerialNumberByDevice(Nodes[i], static_cast<int>(i), Entry);
        if (!Entry.empty()) {
            Answer.Answers = true;
            Answer.Value = Entry.substr(0, Entry.size() - 1); // without its ";"
        } else {
            Answer.Reason = WhyNodeIsSilent(Nodes[i]);
        }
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
        if (Link->sll_halen == 6)
            Other.Mac = FormatMac(Link->sll_addr);
        Others.push_back(Other);
    }
    freeifaddrs(List);
    return Others;
}

std::vector<OtherDisk> ListOtherDisks(const std::string& SysBlock)
{
    std::vector<OtherDisk> Disks;
    const std::vector<std::string> Fixed = FixedDriveNodes();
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
        if (std::find(Fixed.begin(), Fixed.end(), Disk.Node) != Fixed.end())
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
