// Composes the machine identity's text form (identity_format.h) from the
// raw parts of a machine, given by kind, under the application's key. Each
// part goes into the text only as its keyed hash:
//   HMAC-SHA-256(key, kind letter, one zero byte, the part's bytes)
// cut to its first identity_format::HashBytes bytes, in base32. The kind
// letter in the message keeps a disk serial and a machine id of the same
// bytes apart.
#ifndef HWID_MACHINE_IDENTITY_H
#define HWID_MACHINE_IDENTITY_H

#include <string>
#include <vector>

#include "identity_format.h"

namespace hwid {

// In the order of identity_format::KindLetters.
enum class PartKind : unsigned { NetworkAddress, DiskSerial, MachineId };
static_assert(identity_format::KindCount == 3, "PartKind names every kind of the format");

struct RawPart {
    PartKind Kind;
    // A network address is its 6 bytes; a disk serial or a machine id is
    // the text that its reader gives, which must not be empty.
    std::string Value;
};

// Builds the text of the identity of Parts under Key (MinKeyBytes to
// MaxKeyBytes bytes). Equal parts of a kind count once; of a kind with more
// parts than the format holds, those whose hashes sort first are kept.
// Returns an empty string on success, else the reason; Text is then empty.
std::string ComposeMachineIdentity(const std::vector<RawPart>& Parts, const std::string& Key, std::string& Text);

}

#endif
