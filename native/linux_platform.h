// Linux hardware probes: the MAC address of a named network interface
// (SIOCGIFHWADDR) and the serial number of a disk drive (HDIO_GET_IDENTITY).
// Included once, by the library's main source.
#ifndef HWID_LINUX_PLATFORM_H
#define HWID_LINUX_PLATFORM_H

#include <fcntl.h>
#include <linux/hdreg.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "hex_codec.h"
#include "hwid.h"

int GetMacAddresByDevice(char* DeviceName, Kestrin::AnsiString& MacList)
{
    // ifr_name must hold the name and its terminating zero.
    if (DeviceName == nullptr || strnlen(DeviceName, IFNAMSIZ) >= IFNAMSIZ)
        return 0;

    const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
    if (Socket < 0)
        return 0;

    struct ifreq Request;
    memset(&Request, 0, sizeof Request);
    memcpy(Request.ifr_name, DeviceName, strlen(DeviceName) + 1);

    if (ioctl(Socket, SIOCGIFHWADDR, &Request) == 0) {
        // Six address bytes whatever the interface type: a device without
        // a hardware address reports zeros.
        char sMac[12 + 1];
        hwid::hex::EncodeHex(reinterpret_cast<const unsigned char*>(Request.ifr_hwaddr.sa_data), 6, sMac);
        sMac[12] = ';';
        MacList.append(sMac, sizeof sMac);
    }
    close(Socket);
    return 0;
}

void GetAllNetworkDevices(Kestrin::AnsiString& MacList)
{
    static const char* const Interfaces[] = { "eth0", "eth1", "wlan0", "wlan1" };
    for (const char* Name : Interfaces)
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
    const int Device = open(PhysicalDeviceName.c_str(), O_RDONLY);
    if (Device < 0)
        return 0;

    // The kernel's identify record belongs to this call alone.
    struct hd_driveid Identity;
    if (ioctl(Device, HDIO_GET_IDENTITY, &Identity) == 0) {
        const char* Serial = reinterpret_cast<const char*>(Identity.serial_no);
        SnLists.append(Serial, strnlen(Serial, sizeof Identity.serial_no));
        SnLists.push_back(';');
    }
    close(Device);
    return 0;
}

#endif
