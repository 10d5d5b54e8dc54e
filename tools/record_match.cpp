// Part-by-part comparison of identity records; lists keep record order.
#include "record_match.h"

#include <algorithm>

namespace hwid {

namespace {

bool Contains(const std::vector<std::string>& List, const std::string& Item)
{
    return std::find(List.begin(), List.end(), Item) != List.end();
}

// Puts each distinct part of A and B into Common (in both), Missing (in A
// alone) or New (in B alone).
void CompareParts(const std::vector<std::string>& A, const std::vector<std::string>& B,
                  std::vector<std::string>& Common, std::vector<std::string>& Missing,
                  std::vector<std::string>& New)
{
    for (const std::string& Item : A) {
        std::vector<std::string>& Target = Contains(B, Item) ? Common : Missing;
        if (!Contains(Target, Item))
            Target.push_back(Item);
    }
    for (const std::string& Item : B)
        if (!Contains(A, Item) && !Contains(New, Item))
            New.push_back(Item);
}

}

bool ParseMatchPolicy(const std::string& Name, MatchPolicy& Policy)
{
    if (Name == "any")
        Policy = MatchPolicy::Any;
    else if (Name == "most")
        Policy = MatchPolicy::Most;
    else if (Name == "all")
        Policy = MatchPolicy::All;
    else
        return false;
    return true;
}

RecordComparison CompareRecords(const IdentityRecord& A, const IdentityRecord& B, MatchPolicy Policy)
{
    RecordComparison Result;
    CompareParts(A.Macs, B.Macs, Result.Common.Macs, Result.Missing.Macs, Result.New.Macs);
    CompareParts(A.Serials, B.Serials, Result.Common.Serials, Result.Missing.Serials, Result.New.Serials);
    Result.Found = Result.Common.Macs.size() + Result.Common.Serials.size();
    Result.PartsOfA = Result.Found + Result.Missing.Macs.size() + Result.Missing.Serials.size();

    switch (Policy) {
    case MatchPolicy::Any:
        Result.Matches = Result.Found >= 1;
        break;
    case MatchPolicy::Most:
        Result.Matches = 2 * Result.Found > Result.PartsOfA;
        break;
    case MatchPolicy::All:
        Result.Matches = Result.PartsOfA > 0 && Result.Found == Result.PartsOfA;
        break;
    }
    return Result;
}

}
