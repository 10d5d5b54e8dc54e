// Part-by-part comparison of machine identities. The parts of each kind
// are sorted and distinct in a decoded identity, so one merge of the two
// lists splits them.
#include "identity_match.h"

#include <algorithm>
#include <iterator>

namespace hwid {

std::string ParseIdentityPolicy(const std::string& Name, IdentityPolicy& Policy)
{
    Policy = IdentityPolicy();
    if (Name == "any" || Name == "two") {
        Policy.Kind = IdentityPolicy::AtLeast;
        Policy.Count = Name == "any" ? 1 : 2;
    } else if (Name == "most") {
        Policy.Kind = IdentityPolicy::Most;
    } else if (Name == "all") {
        Policy.Kind = IdentityPolicy::All;
    } else {
        // A count of parts: digits only, from 1 to the most parts an
        // identity holds (a larger count could never be met).
        const std::size_t Most = identity_format::MaxParts();
        std::size_t Count = 0;
        bool Digits = !Name.empty() && Name.size() <= 3;
        for (char c : Name) {
            if (c < '0' || c > '9')
                Digits = false;
            else
                Count = 10 * Count + static_cast<std::size_t>(c - '0');
        }
        if (!Digits || Count < 1 || Count > Most)
            return "a policy is any, two, most, all or a number of parts from 1 to " + std::to_string(Most);
        Policy.Kind = IdentityPolicy::AtLeast;
        Policy.Count = Count;
    }
    return std::string();
}

IdentityComparison CompareIdentities(const MachineIdentity& A, const MachineIdentity& B,
                                     const IdentityPolicy& Policy)
{
    IdentityComparison Result;
    for (std::size_t k = 0; k < identity_format::KindCount; ++k) {
        const std::vector<std::string>& OfA = A.Parts[k];
        const std::vector<std::string>& OfB = B.Parts[k];
        std::set_intersection(OfA.begin(), OfA.end(), OfB.begin(), OfB.end(), std::back_inserter(Result.Equal[k]));
        std::set_difference(OfA.begin(), OfA.end(), OfB.begin(), OfB.end(), std::back_inserter(Result.Missing[k]));
        std::set_difference(OfB.begin(), OfB.end(), OfA.begin(), OfA.end(), std::back_inserter(Result.Added[k]));
        Result.PartsOfA += OfA.size();
        Result.Found += Result.Equal[k].size();
    }
    switch (Policy.Kind) {
    case IdentityPolicy::AtLeast:
        Result.Matches = Result.Found >= Policy.Count && Policy.Count >= 1;
        break;
    case IdentityPolicy::Most:
        Result.Matches = 2 * Result.Found > Result.PartsOfA;
        break;
    case IdentityPolicy::All:
        Result.Matches = Result.PartsOfA > 0 && Result.Found == Result.PartsOfA;
        break;
    }
    return Result;
}

}
