// Comparison of two machine identities part by part, kind by kind: the
// parts of A (the identity on file) that B (the one a machine sends now)
// holds too, those missing from B and those added in B, and whether enough
// of A's parts are in B for the chosen policy.
#ifndef HWID_TOOLS_IDENTITY_MATCH_H
#define HWID_TOOLS_IDENTITY_MATCH_H

#include <cstddef>
#include <string>
#include <vector>

#include "identity_parser.h"

namespace hwid {

// How many of A's parts B must hold: at least Count, more than half, or
// every one. "any" is at least 1 and "two" at least 2.
struct IdentityPolicy {
    enum Rule { AtLeast, Most, All } Kind = Most;
    std::size_t Count = 0;  // for AtLeast
};

// Accepts "any", "two", "most", "all" and a number of parts from 1 up.
// Returns an empty string on success, else the reason.
std::string ParseIdentityPolicy(const std::string& Name, IdentityPolicy& Policy);

struct IdentityComparison {
    // Indexed as identity_format::KindLetters, each in text order.
    std::vector<std::string> Equal[identity_format::KindCount];    // in A and in B
    std::vector<std::string> Missing[identity_format::KindCount];  // in A only
    std::vector<std::string> Added[identity_format::KindCount];    // in B only
    std::size_t PartsOfA = 0;
    std::size_t Found = 0;  // parts of A that are in B
    bool Matches = false;
};

// An A without any part matches nothing: it identifies no machine.
IdentityComparison CompareIdentities(const MachineIdentity& A, const MachineIdentity& B,
                                     const IdentityPolicy& Policy);

}

#endif
