// The kernel's request for a network interface's permanent address, the one
// its hardware was made with, whatever address it carries now.
#include "machine_parts.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace hwid {

bool ReadPermanentAddress(const std::string& Name, unsigned char Address[6])
{
    const unsigned AddressBytes = 6;
    // Room for the longest address the kernel keeps (MAX_ADDR_LEN), so that
    // an interface with a longer one answers with its size instead of
    // failing.
    const unsigned AddressRoom = 32;
    alignas(struct ethtool_perm_addr) unsigned char Buffer[sizeof(struct ethtool_perm_addr) + AddressRoom] = {};
    struct ethtool_perm_addr* Request = reinterpret_cast<struct ethtool_perm_addr*>(Buffer);
    Request->cmd = ETHTOOL_GPERMADDR;
    Request->size = AddressRoom;
    struct ifreq Interface;
    memset(&Interface, 0, sizeof Interface);
    if (Name.empty() || Name.size() >= sizeof Interface.ifr_name)
        return false;
    memcpy(Interface.ifr_name, Name.c_str(), Name.size());
    Interface.ifr_data = reinterpret_cast<char*>(Buffer);
    const int Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (Socket < 0)
        return false;
    const bool Answered = ioctl(Socket, SIOCETHTOOL, &Interface) == 0;
    close(Socket);
    if (!Answered || Request->size != AddressBytes)
        return false;
    memcpy(Address, Request->data, AddressBytes);
    return true;
}

}
