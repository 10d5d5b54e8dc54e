// What `hwid probe` finds out: for each interface and drive node that the
// identity reads, whether it answers and, if not, why; and the interfaces
// and disks of this machine that the identity does not read. Only reads.
#ifndef HWID_TOOLS_DEVICE_PROBE_H
#define HWID_TOOLS_DEVICE_PROBE_H

#include <string>
#include <vector>

namespace hwid {

struct ProbeAnswer {
    std::string Name;    // interface name or device node path
    bool Answers = false;
    std::string Value;   // "AA:BB:CC:DD:EE:FF" or the serial bytes, when it answers
    std::string Reason;  // why it does not answer, or a remark on the answer
};

struct OtherInterface {
    std::string Name;
    std::string Mac;     // empty when the interface has no 6-byte hardware address
};

struct OtherDisk {
    std::string Name;    // as in /sys/block, e.g. "nvme0n1"
    std::string Node;    // "/dev/" + Name
    bool NodeExists = false;  // and is this disk's: a block device of its number
    bool NodeIsAnothers = false;  // Node exists, but is not this disk's
};

// The identity's interfaces (FixedInterfaces), in record order, through
// libhwid's requests.
std::vector<ProbeAnswer> ProbeInterfaces();

// The fixed device nodes, in record order, through libhwid's requests.
std::vector<ProbeAnswer> ProbeDriveNodes();

// Interfaces of this network namespace under other names, loopback left out.
std::vector<OtherInterface> ListOtherInterfaces();

// Disks with a device behind them (not loop, RAM or mapper devices) from
// SysBlock (normally /sys/block) that no fixed node reads: the nodes are
// compared by the disk behind their device numbers, not by their names,
// since a node may be made for any disk or partition.
std::vector<OtherDisk> ListOtherDisks(const std::string& SysBlock);

// The permanent address that the kernel keeps for the interface Name of
// this network namespace (ETHTOOL_GPERMADDR, asked as the library asks it),
// "AA:BB:CC:DD:EE:FF", or "" where it keeps none (zeros or no answer).
std::string PermanentAddressText(const std::string& Name);

}

#endif
