// The requests behind the Linux hardware probes: the MAC address of a named
// network interface (SIOCGIFHWADDR) and the serial number of a disk drive
// (HDIO_GET_IDENTITY), each with the step at which it failed. The exported
// probes (linux_platform.h) wrap these silently; `hwid probe` calls them to
// explain a silence, so the diagnosis and the identity come from the same
// requests. Everything here is inline: any number of sources may include it.
#ifndef HWID_PROBE_STEPS_H
#define HWID_PROBE_STEPS_H

#include <fcntl.h>
#include <linux/hdreg.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace hwid {

// The step at which a probe stopped; Answered when none failed.
enum class ProbeStep {
    Answered,        // every request succeeded
    InterfaceName,   // null, or too long for ifr_name: nothing was asked
    Socket,          // socket(AF_INET, SOCK_DGRAM)
    HardwareAddress, // ioctl SIOCGIFHWADDR
    Open,            // open(O_RDONLY) of the drive node
    DriveIdentity    // ioctl HDIO_GET_IDENTITY
};

struct ProbeOutcome {
    ProbeStep Step;
    int Error; // errno of the failed step; 0 when answered or nothing was asked

    bool Answered() const { return Step == ProbeStep::Answered; }
};

inline ProbeOutcome StoppedAt(ProbeStep Step, int Error)
{
    ProbeOutcome Outcome;
    Outcome.Step = Step;
    Outcome.Error = Error;
    return Outcome;
}

const unsigned MacAddressLength = 6;

// Mac receives the interface's address when it answers: six bytes whatever
// the interface type, zeros for a device without a hardware address.
inline ProbeOutcome ProbeMacAddress(const char* Name, unsigned char (&Mac)[MacAddressLength])
{
    // ifr_name must hold the name and its terminating zero.
    if (Name == nullptr || strnlen(Name, IFNAMSIZ) >= IFNAMSIZ)
        return StoppedAt(ProbeStep::InterfaceName, 0);

    const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
    if (Socket < 0)
        return StoppedAt(ProbeStep::Socket, errno);

    struct ifreq Request;
    memset(&Request, 0, sizeof Request);
    memcpy(Request.ifr_name, Name, strlen(Name) + 1);

    ProbeOutcome Outcome = StoppedAt(ProbeStep::Answered, 0);
    if (ioctl(Socket, SIOCGIFHWADDR, &Request) == 0)
        memcpy(Mac, Request.ifr_hwaddr.sa_data, MacAddressLength);
    else
        Outcome = StoppedAt(ProbeStep::HardwareAddress, errno);
    close(Socket);
    return Outcome;
}

// Appends to Serials the drive's serial number when it answers, as the
// kernel reports it: up to 20 bytes, spaces kept, cut at the first zero
// byte. Appending lets the identity write into its list without a copy.
inline ProbeOutcome ProbeDriveSerial(const char* Node, std::string& Serials)
{
    const int Device = open(Node, O_RDONLY);
    if (Device < 0)
        return StoppedAt(ProbeStep::Open, errno);

    // The kernel's identify record belongs to this call alone.
    struct hd_driveid Identity;
    ProbeOutcome Outcome = StoppedAt(ProbeStep::Answered, 0);
    if (ioctl(Device, HDIO_GET_IDENTITY, &Identity) == 0) {
        const char* Bytes = reinterpret_cast<const char*>(Identity.serial_no);
        Serials.append(Bytes, strnlen(Bytes, sizeof Identity.serial_no));
    } else {
        Outcome = StoppedAt(ProbeStep::DriveIdentity, errno);
    }
    close(Device);
    return Outcome;
}

}

#endif
