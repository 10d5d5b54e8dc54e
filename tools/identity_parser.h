// Decoding and validation of machine identities, the keyed-hash form that
// identity_format.h defines:
//   "hwid1" ("." kind "-" hash)*
// with kind one of n, d, m (network address, disk serial, machine id), the
// kinds in that order, the hashes of a kind ascending and distinct, each 26
// base32 characters whose unused last bits are zero. No I/O; every error is
// one line of text that says what is wrong and where.
#ifndef HWID_TOOLS_IDENTITY_PARSER_H
#define HWID_TOOLS_IDENTITY_PARSER_H

#include <string>
#include <vector>

#include "identity_format.h"

namespace hwid {

struct MachineIdentity {
    std::string Text;
    // The hashes of each kind in text order, indexed as KindLetters.
    std::vector<std::string> Parts[identity_format::KindCount];
};

// Whether Text claims to be a machine identity, of any version: it starts
// with the form's name, "hwid" (an identity record's hexadecimal text,
// upper-case digits only, cannot).
bool IsMachineIdentityText(const std::string& Text);

// Splits Text into its parts. Returns an empty string on success, else the
// reason; Identity is left empty on failure.
std::string ParseMachineIdentity(const std::string& Text, MachineIdentity& Identity);

}

#endif
