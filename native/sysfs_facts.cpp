// The kernel's meanings of what sysfs shows about interfaces and disks.
#include "sysfs_facts.h"

#include "machine_parts.h"
#include "rooted_files.h"

namespace hwid {

const char* AddressAssignmentName(int Type)
{
    switch (Type) {
    case 0: return "permanent";
    case 1: return "random";
    case 2: return "stolen";
    case 3: return "set";
    default: return "not one the kernel defines";
    }
}

bool InterfaceDevice(const std::string& Root, const std::string& Name, std::string& Device)
{
    int Error;
    return ResolveUnderRoot(Root, "/sys/class/net/" + Name + "/device", Device, Error);
}

bool DiskDevice(const std::string& Root, const std::string& DiskDir, std::string& Device)
{
    int Error;
    return ResolveUnderRoot(Root, DiskDir + "/device", Device, Error);
}

bool IsRemovableDisk(const std::string& Root, const std::string& DiskDir)
{
    std::string Text;
    int Error;
    return ReadBoundedFileUnder(Root, DiskDir + "/removable", MaxPartFileBytes, Text, Error)
        && FirstLineOf(Text) == "1";
}

bool IsOnUsbBus(const std::string& DevicePath)
{
    std::string::size_type Start = 0;
    while (Start < DevicePath.size()) {
        std::string::size_type End = DevicePath.find('/', Start);
        if (End == std::string::npos)
            End = DevicePath.size();
        const std::string Component = DevicePath.substr(Start, End - Start);
        if (Component.size() > 3 && Component.compare(0, 3, "usb") == 0
            && Component.find_first_not_of("0123456789", 3) == std::string::npos)
            return true;
        Start = End + 1;
    }
    return false;
}

}
