/* Makes a persistent tun interface (no hardware address) of the given name:
 * the i386 guest's wlan1. The guest has busybox only, whose tunctl makes
 * tap interfaces, which have one. */
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 || strlen(argv[1]) >= IFNAMSIZ) {
        fprintf(stderr, "usage: %s NAME (shorter than %d bytes)\n", argv[0], IFNAMSIZ);
        return 2;
    }
    int Fd = open("/dev/net/tun", O_RDWR);
    if (Fd < 0) {
        perror("/dev/net/tun");
        return 1;
    }
    struct ifreq Request;
    memset(&Request, 0, sizeof Request);
    Request.ifr_flags = IFF_TUN | IFF_NO_PI;
    strcpy(Request.ifr_name, argv[1]);
    if (ioctl(Fd, TUNSETIFF, &Request) != 0 || ioctl(Fd, TUNSETPERSIST, 1) != 0) {
        perror(argv[1]);
        return 1;
    }
    close(Fd);
    return 0;
}
