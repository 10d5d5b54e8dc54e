// The parts of this machine that the machine identity takes, and every
// candidate it looked at with the reason it was taken or left out, so that
// `hwid probe` can show the same judgement the library makes.
#ifndef HWID_MACHINE_PARTS_H
#define HWID_MACHINE_PARTS_H

#include <cstddef>
#include <string>
#include <vector>

#include "machine_identity.h"

namespace hwid {

// Why a candidate part was taken or left out.
enum class PartChoice { Taken, Virtual, Removable, NotAFixedDisk, NoPermanentAddress, NoSerial, Unreadable, Repeat };

// "taken", "virtual", "removable", "not a fixed disk", "no permanent
// address", "no serial", "not readable", "repeat".
const char* PartChoiceName(PartChoice Choice);

struct PartCandidate {
    PartKind Kind;
    // What the part was read from: an interface's name ("enp0s3"), a
    // disk's ("nvme0n1"), or the machine id's file ("/etc/machine-id").
    std::string Source;
    // The raw value as composed (6 bytes for an address); empty when none
    // was read.
    std::string Value;
    PartChoice Choice;
    // One plain sentence on why, e.g. "addr_assign_type is 3: set by
    // software".
    std::string Reason;
};

// Most bytes the readers read of one file. The largest they read is a SCSI
// disk's identification page, whose length field has two bytes.
const std::size_t MaxPartFileBytes = 4 + 65535;

// The permanent address of the interface Name in this network namespace
// (ETHTOOL_GPERMADDR); false where the kernel has none. Any user may ask.
using PermanentAddressReader = bool (*)(const std::string& Name, unsigned char Address[6]);
bool ReadPermanentAddress(const std::string& Name, unsigned char Address[6]);

// The machine id of Root/etc/machine-id as systemd writes it (32 lower-case
// hexadecimal digits, then a line end), without the line end; empty when
// the file is missing or unreadable, or holds something of another form:
// the empty file or "uninitialized" of an image not yet booted, the all-zero
// id that stands for none, or a directory, FIFO or device in its place.
std::string ReadMachineId(const std::string& Root);

// Every candidate part of the machine whose root directory is Root ("/"
// for this one), in a stable order: the network interfaces by name, the
// disks by name, then the machine id. Permanent answers for the interfaces.
std::vector<PartCandidate> SurveyMachineParts(const std::string& Root, PermanentAddressReader Permanent);

// The taken parts of SurveyMachineParts(Root, ReadPermanentAddress).
std::vector<RawPart> ReadMachineParts(const std::string& Root);

}

#endif
