// The kernel's meanings of what sysfs shows about interfaces and disks.
#include "sysfs_facts.h"

#include "machine_parts.h"
#include "rooted_files.h"

namespace hwid {

int ParseAddressAssignment(const std::string& Text)
{
    const std::string Value = FirstLineOf(Text);
    // The kernel's values are small; four digits is more than any it has.
    if (Value.empty() || Value.size() > 4 || Value.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(Value);
}

const char* AddressAssignmentName(int Type)
{
    switch (Type) {
    case AssignedPermanent: return "permanent";
    case AssignedRandom: return "random";
    case AssignedStolen: return "stolen";
    case AssignedSet: return "set";
    default: return "not one the kernel defines";
    }
}

namespace {

std::string InterfaceDeviceLink(const std::string& Name)
{
    return "/sys/class/net/" + Name + "/device";
}

}

bool InterfaceDevice(const std::string& Root, const std::string& Name, std::string& Device)
{
    int Error;
    return ResolveUnderRoot(Root, InterfaceDeviceLink(Name), Device, Error);
}

bool HasInterfaceDevice(const std::string& Root, const std::string& Name)
{
    return PathExistsUnder(Root, InterfaceDeviceLink(Name));
}

bool DiskDevice(const std::string& Root, const std::string& DiskDir, std::string& Device)
{
    // Most disks without a device are many (loop devices); one status call
    // tells them apart before the walk that finds the device's path.
    int Error;
    return PathExistsUnder(Root, DiskDir + "/device") && ResolveUnderRoot(Root, DiskDir + "/device", Device, Error);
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
