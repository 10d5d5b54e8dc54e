/*
 * The floor for one identity call: exactly the system calls that the
 * library's probes issue, and nothing else. Per interface of eth0, eth1,
 * wlan0, wlan1: socket, SIOCGIFHWADDR, close; per drive node of /dev/hda ..
 * /dev/hdd, /dev/sda, /dev/sdb: the open attempt, then HDIO_GET_IDENTITY and
 * close where it opened. Prints the median time per call and its spread.
 *
 * usage: syscall_floor CALLS WARMUP_CALLS
 */
#include <fcntl.h>
#include <linux/hdreg.h>
#include <net/if.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "floor_runner.h"

static const char* const Interfaces[] = { "eth0", "eth1", "wlan0", "wlan1" };
static const char* const Drives[] = { "/dev/hda", "/dev/hdb", "/dev/hdc",
                                      "/dev/hdd", "/dev/sda", "/dev/sdb" };

/* Returns how many requests the kernel answered, so that the work is used. */
static int ProbeAll(void)
{
    int Answered = 0;
    for (size_t i = 0; i < sizeof Interfaces / sizeof Interfaces[0]; ++i) {
        const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
        if (Socket < 0)
            continue;
        struct ifreq Request;
        memset(&Request, 0, sizeof Request);
        strcpy(Request.ifr_name, Interfaces[i]);
        Answered += ioctl(Socket, SIOCGIFHWADDR, &Request) == 0;
        close(Socket);
    }
    for (size_t i = 0; i < sizeof Drives / sizeof Drives[0]; ++i) {
        /* The same flags as the library's drive probe. */
        const int Device = open(Drives[i], O_RDONLY);
        if (Device < 0)
            continue;
        struct hd_driveid Identity;
        Answered += ioctl(Device, HDIO_GET_IDENTITY, &Identity) == 0;
        close(Device);
    }
    return Answered;
}

int main(int argc, char** argv)
{
    return RunFloorProgram(argc, argv, "identity floor", "answered", ProbeAll);
}
