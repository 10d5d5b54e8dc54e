// Public interface of libhwid for native callers.
//
// Link with -lhwid. Every function here is safe to call from several
// threads at once: none keeps state between calls. Texts are byte strings
// (std::string); no character-set conversion is done anywhere.
#ifndef HWID_H
#define HWID_H

#include <cstddef>

#include "Lib/System.Strings.h"

// Appends one entry per answering interface of "eth0", "eth1", "wlan0",
// "wlan1", in that order: 12 upper-case hexadecimal digits, then ";".
// Never clears MacList. Always returns 0.
KESTRIN_EXPORT int GetMacAddres(Kestrin::AnsiString& MacList);
KESTRIN_EXPORT void GetAllNetworkDevices(Kestrin::AnsiString& MacList);

// Appends the entry of one interface, or nothing when it does not answer.
// A null name, or one of 16 characters or more (too long for the kernel's
// interface name field), appends nothing. Always returns 0.
KESTRIN_EXPORT int GetMacAddresByDevice(char* DeviceName, Kestrin::AnsiString& MacList);

// Appends the drive's serial number as the kernel reports it (up to 20
// bytes, spaces kept, cut at the first zero byte), then ";"; nothing when
// the node cannot be opened or does not answer the identity request.
// `drive` is the caller's position of the node and does not affect the
// result. Always returns 0.
KESTRIN_EXPORT int GetSerialNumberByDevice(const Kestrin::AnsiString& PhysicalDeviceName, int drive,
                                           Kestrin::AnsiString& SnLists);

// Repeating-key XOR; DecodeKey is the same operation. With an empty key
// the data come back unchanged.
KESTRIN_EXPORT Kestrin::AnsiString EncodeKey(const Kestrin::AnsiString& sData, const Kestrin::AnsiString& sKey);
KESTRIN_EXPORT Kestrin::AnsiString DecodeKey(const Kestrin::AnsiString& sData, const Kestrin::AnsiString& sKey);

// Two upper-case hexadecimal digits per byte, high nibble first.
KESTRIN_EXPORT Kestrin::AnsiString EncodeToHex(const Kestrin::AnsiString& P1);

// Inverse of EncodeToHex. No validation: a character outside
// "0123456789ABCDEF" (lower case included) counts as 255, so it makes the
// high nibble F as the first of a pair and the whole byte FF as the second;
// an odd last character gives FF.
KESTRIN_EXPORT Kestrin::AnsiString DecodeFromHex(const Kestrin::AnsiString& sData);

// Write to standard output (hexadecimal form, or the bytes unchanged) and
// flush. Always return true.
KESTRIN_EXPORT bool SendInfo(const Kestrin::AnsiString& P1);
KESTRIN_EXPORT bool SendInfoRaw(const Kestrin::AnsiString& P1);
KESTRIN_EXPORT void flush();

extern "C" {

// The MAC entries of GetMacAddres, zero-terminated, in memory obtained
// with malloc: the caller owns it and releases it with free(). Returns
// null only when that memory cannot be had.
KESTRIN_EXPORT char* getMacList();

// The machine identity of this machine under the application's secret Key
// of KeyLength bytes (16 to 256), or with a null Key and KeyLength 0 under
// the key the library was built with (HWID_APPLICATION_KEY): "hwid1" and,
// for each part, its kind and its keyed hash (docs/machine-identity.md).
// Its parts are the permanent addresses of the physical network interfaces
// (virtual ones, and random or set addresses, are left out), the serials of
// the fixed NVMe, SCSI or SATA and virtio disks (loop, RAM, device-mapper,
// md, zram, removable and USB disks are left out) and the machine id of
// /etc/machine-id; nothing that only root can read, such as the DMI
// serials, so it is the same for every user. The text is
// zero-terminated, in memory obtained with malloc: the caller owns it and
// releases it with free(). Returns null with errno EINVAL when the key's
// length is out of range, ENOKEY when no key is given and the library has
// none, ENOMEM when memory cannot be had.
KESTRIN_EXPORT char* hwid_machine_identity(const unsigned char* Key, size_t KeyLength);
}

extern template class Kestrin::BasicStringUtils<char>;

#endif
