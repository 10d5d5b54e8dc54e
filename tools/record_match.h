// Comparison of two identity records part by part, for licensing checks
// that must survive a replaced network card or disk. MACs and serials are
// compared as sets; the policy decides how many of A's parts must be in B.
#ifndef HWID_TOOLS_RECORD_MATCH_H
#define HWID_TOOLS_RECORD_MATCH_H

#include <cstddef>
#include <string>
#include <vector>

#include "record_parser.h"

namespace hwid {

enum class MatchPolicy {
    Any,   // at least one part of A is in B
    Most,  // more than half of A's parts are in B
    All    // every part of A is in B
};

// Accepts "any", "most" and "all".
bool ParseMatchPolicy(const std::string& Name, MatchPolicy& Policy);

struct PartList {
    std::vector<std::string> Macs;
    std::vector<std::string> Serials;
};

struct RecordComparison {
    PartList Common;   // in A and in B
    PartList Missing;  // in A only
    PartList New;      // in B only
    std::size_t PartsOfA = 0;  // distinct parts of A
    std::size_t Found = 0;     // distinct parts of A found in B
    bool Matches = false;
};

// An A without any part matches nothing: it identifies no machine.
RecordComparison CompareRecords(const IdentityRecord& A, const IdentityRecord& B, MatchPolicy Policy);

}

#endif
