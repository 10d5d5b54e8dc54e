// The parts of this machine that the machine identity takes. For now that
// is the machine id alone; the network interfaces and the disks come with
// their readers.
#ifndef HWID_MACHINE_PARTS_H
#define HWID_MACHINE_PARTS_H

#include <string>
#include <vector>

#include "machine_identity.h"

namespace hwid {

// The machine id of Root/etc/machine-id as systemd writes it (32 lower-case
// hexadecimal digits, then a line end), without the line end; empty when
// the file is missing or unreadable, or holds something of another form:
// the empty file or "uninitialized" of an image not yet booted, the all-zero
// id that stands for none, or a directory, FIFO or device in its place.
std::string ReadMachineId(const std::string& Root);

// The raw parts of the machine whose root directory is Root ("/" for this
// one).
std::vector<RawPart> ReadMachineParts(const std::string& Root);

}

#endif
