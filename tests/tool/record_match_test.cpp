// CompareRecords: parts compared as sets, and the three policies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_match.h"

namespace {

hwid::IdentityRecord Record(std::vector<std::string> Macs, std::vector<std::string> Serials)
{
    hwid::IdentityRecord R;
    R.Macs = Macs;
    R.Serials = Serials;
    return R;
}

const std::string M1 = "0A:F0:12:34:56:78", M2 = "52:54:00:12:34:56", M3 = "F0:0A:0B:0C:0D:0E";
const std::string S1 = "QM00001             ", S2 = "  WD-WCC4N1234567   ";

struct Case {
    const char* Name;
    hwid::IdentityRecord A, B;
    bool Any, Most, All;
};

TEST(RecordMatch, PoliciesTable)
{
    const Case Cases[] = {
        { "identical", Record({ M1, M2 }, { S1 }), Record({ M1, M2 }, { S1 }), true, true, true },
        { "one of three", Record({ M1, M2 }, { S1 }), Record({ M1 }, {}), true, false, false },
        { "two of three", Record({ M1, M2 }, { S1 }), Record({ M2, M3 }, { S1 }), true, true, false },
        { "half is not most", Record({ M1, M2 }, {}), Record({ M1, M3 }, {}), true, false, false },
        { "nothing in common", Record({ M1 }, { S1 }), Record({ M2 }, { S2 }), false, false, false },
        { "A's parts all in a larger B", Record({ M1 }, {}), Record({ M1, M2 }, { S1, S2 }), true, true, true },
        { "a part of A listed twice counts once", Record({ M1, M1 }, { S1 }), Record({ M1 }, {}), true, false, false },
        { "empty A matches nothing", Record({}, {}), Record({ M1 }, { S1 }), false, false, false },
        { "empty A and B", Record({}, {}), Record({}, {}), false, false, false },
        { "serial text is no MAC", Record({ M1 }, {}), Record({}, { M1 }), false, false, false },
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(hwid::CompareRecords(C.A, C.B, hwid::MatchPolicy::Any).Matches, C.Any);
        EXPECT_EQ(hwid::CompareRecords(C.A, C.B, hwid::MatchPolicy::Most).Matches, C.Most);
        EXPECT_EQ(hwid::CompareRecords(C.A, C.B, hwid::MatchPolicy::All).Matches, C.All);
    }
}

TEST(RecordMatch, ListsCommonMissingAndNewPartsInRecordOrder)
{
    const hwid::RecordComparison C = hwid::CompareRecords(
        Record({ M1, M2, M1 }, { S1, S2 }), Record({ M3, M2 }, { S2, S2, "" }), hwid::MatchPolicy::Most);
    EXPECT_EQ(C.Common.Macs, std::vector<std::string>{ M2 });
    EXPECT_EQ(C.Missing.Macs, std::vector<std::string>{ M1 });
    EXPECT_EQ(C.New.Macs, std::vector<std::string>{ M3 });
    EXPECT_EQ(C.Common.Serials, std::vector<std::string>{ S2 });
    EXPECT_EQ(C.Missing.Serials, std::vector<std::string>{ S1 });
    EXPECT_EQ(C.New.Serials, std::vector<std::string>{ "" });
    EXPECT_EQ(C.PartsOfA, 4u);
    EXPECT_EQ(C.Found, 2u);
    EXPECT_FALSE(C.Matches);
}

TEST(RecordMatch, PolicyNames)
{
    hwid::MatchPolicy Policy = hwid::MatchPolicy::Any;
    EXPECT_TRUE(hwid::ParseMatchPolicy("all", Policy));
    EXPECT_EQ(Policy, hwid::MatchPolicy::All);
    EXPECT_TRUE(hwid::ParseMatchPolicy("most", Policy));
    EXPECT_EQ(Policy, hwid::MatchPolicy::Most);
    EXPECT_TRUE(hwid::ParseMatchPolicy("any", Policy));
    EXPECT_EQ(Policy, hwid::MatchPolicy::Any);
    for (const char* Bad : { "", "ALL", "half", "most " })
        EXPECT_FALSE(hwid::ParseMatchPolicy(Bad, Policy)) << Bad;
}

}
