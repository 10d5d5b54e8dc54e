// Linux hardware probes: the MAC entries of the fixed interfaces and the
// drive entry of a disk node, as the identity record holds them, made from
// the requests of probe_steps.h. They report no errors; a device that does
// not answer adds nothing. These are the library's exported definitions, so
// one source alone (dllmain.cpp) includes this header, and says so by
// defining HWID_DEFINE_EXPORTED_PROBES; anything else that wants the probes
// includes probe_steps.h, or calls the exported names through hwid.h.
#ifndef HWID_LINUX_PLATFORM_H
#define HWID_LINUX_PLATFORM_H

#ifndef HWID_DEFINE_EXPORTED_PROBES
#error "linux_platform.h defines the exported probes: include probe_steps.h, or hwid.h for their declarations"
#endif

#include "hex_codec.h"
#include "hwid.h"
#include "probe_steps.h"
#include "record_format.h"

static_assert(hwid::MacDigits == 2 * hwid::MacAddressLength,
              "a MAC entry holds two hexadecimal digits for each address byte");
static_assert(hwid::MaxSerialLength == sizeof(hd_driveid::serial_no),
              "a drive entry holds at most the kernel's serial field");

int GetMacAddresByDevice(char* DeviceName, Kestrin::AnsiString& MacList)
{
    unsigned char Mac[hwid::MacAddressLength];
    if (hwid::ProbeMacAddress(DeviceName, Mac).Answered()) {
        char Entry[hwid::MacDigits + 1];
        hwid::hex::EncodeHex(Mac, sizeof Mac, Entry);
        Entry[hwid::MacDigits] = hwid::EntryEnd;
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
        SnLists.push_back(hwid::EntryEnd);
    return 0;
}

#endif
