// What sysfs says about network interfaces and disks, as the kernel defines
// it, in one place for the machine identity's readers and for `hwid probe`'s
// judgement of the same parts. Everything is read under a root directory
// (rooted_files.h).
#ifndef HWID_SYSFS_FACTS_H
#define HWID_SYSFS_FACTS_H

#include <string>

namespace hwid {

// The values of an interface's addr_assign_type, as the kernel defines
// them (NET_ADDR_PERM and the rest): the current address is the device's
// own, drawn at random when the interface was made, stolen from another
// interface, or set by software.
enum AddressAssignment : int { AssignedPermanent = 0, AssignedRandom = 1, AssignedStolen = 2, AssignedSet = 3 };

// The value of an addr_assign_type file as the kernel writes it, "3\n";
// -1 where it is not a number.
int ParseAddressAssignment(const std::string& Text);

// What the values mean: "permanent", "random", "stolen", "set", else "not
// one the kernel defines".
const char* AddressAssignmentName(int Type);

// The device behind the interface Name, its `device` link under
// /sys/class/net resolved inside Root, into Device as on the machine. An
// interface without one is made by software (a bridge, veth, tun or tap,
// dummy, bond, VLAN, macvlan and the like): false.
bool InterfaceDevice(const std::string& Root, const std::string& Name, std::string& Device);
// The same test, where the device's path is not needed.
bool HasInterfaceDevice(const std::string& Root, const std::string& Name);

// The same for the disk whose sysfs directory is DiskDir (as on the
// machine, e.g. /sys/block/sda). A disk without one is made by software
// (loop, RAM, device-mapper, md, zram and the like): false.
bool DiskDevice(const std::string& Root, const std::string& DiskDir, std::string& Device);

// Whether the disk in DiskDir says its media are removable (`removable`
// is 1): a card reader, an optical drive, most USB sticks.
bool IsRemovableDisk(const std::string& Root, const std::string& DiskDir);

// Whether the device at DevicePath (resolved, as on the machine) hangs off
// a USB bus: one of its components is a USB bus, "usb1", "usb2"…, so that
// it answers only while it is plugged in.
bool IsOnUsbBus(const std::string& DevicePath);

}

#endif
