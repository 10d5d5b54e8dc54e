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
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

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

static long long Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int CompareTimes(const void* a, const void* b)
{
    const long long x = *(const long long*)a, y = *(const long long*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv)
{
    if (argc != 3 || atoi(argv[1]) < 1 || atoi(argv[2]) < 0) {
        fprintf(stderr, "usage: %s CALLS WARMUP_CALLS\n", argv[0]);
        return 2;
    }
    const int Calls = atoi(argv[1]);
    const int Warmup = atoi(argv[2]);

    int Answered = 0;
    for (int i = 0; i < Warmup; ++i)
        Answered = ProbeAll();

    long long* Times = malloc(sizeof *Times * (size_t)Calls);
    if (Times == NULL)
        return 1;
    for (int i = 0; i < Calls; ++i) {
        const long long Start = Now();
        Answered = ProbeAll();
        Times[i] = Now() - Start;
    }
    qsort(Times, (size_t)Calls, sizeof *Times, CompareTimes);

    /* Same line format as the JVM benchmark: median, then the 10th and 90th
       percentiles. */
    printf("identity floor ns median=%lld p10=%lld p90=%lld calls=%d answered=%d\n",
           Times[Calls / 2], Times[Calls / 10], Times[Calls * 9 / 10], Calls, Answered);
    free(Times);
    return 0;
}
