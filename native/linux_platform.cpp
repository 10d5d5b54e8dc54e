// The exported probes: the MAC and drive entries of the identity, made
// from the requests of linux_platform.h. They report no errors; a device
// that does not answer adds nothing.
#include "linux_platform.h"

#include "hex_codec.h"
#include "hwid.h"

int GetMacAddresByDevice(char* DeviceName, Kestrin::AnsiString& MacList)
{
    unsigned char Mac[hwid::MacAddressLength];
    if (hwid::ProbeMacAddress(DeviceName, Mac).Answered()) {
        char Entry[2 * hwid::MacAddressLength + 1];
        hwid::hex::EncodeHex(Mac, sizeof Mac, Entry);
        Entry[2 * hwid::MacAddressLength] = ';';
        MacList.append(Entry, sizeof Entry);
    }
    return 0;
}

void GetAllNetworkDevices(Kestrin::AnsiString& MacList)
{
    for (const char* Name : hwid::FixedInterfaces)
        GetMacAddresByDevice(const_cast<char*>(Name), MacList);
}

int GetMacAddres(Kestrin::AnsiString& MacList)
{
    GetAllNetworkDevices(MacList);
    return 0;
}

int GetSerialNumberByDevice(const Kestrin::AnsiString& PhysicalDeviceName, int /*drive*/,
                            Kestrin::AnsiString& SnLists)
{
    if (hwid::ProbeDriveSerial(PhysicalDeviceName.c_str(), SnLists).Answered())
        SnLists.push_back(';');
    return 0;
}
