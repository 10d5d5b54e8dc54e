// CompareRecords: parts compared as sets, and the three policies against
// the shared cases in tests/vectors/matches.tsv.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "record_match.h"
#include "vector_file.h"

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

bool Verdict(const std::string& Field, int Line)
{
    if (Field != "yes" && Field != "no")
        throw std::runtime_error("matches.tsv line " + std::to_string(Line) + ": want yes or no, not " + Field);
    return Field == "yes";
}

// Runs the cases of the shared file, which the Java HidRecord's tests read
// too.
TEST(RecordMatch, PoliciesTable)
{
    const std::vector<VectorLine> Lines = ReadVectorFile(HWID_MATCH_VECTORS_FILE);
    ASSERT_FALSE(Lines.empty());
    for (const VectorLine& Line : Lines) {
        const std::vector<std::string>& F = Line.Fields;
        ASSERT_EQ(F.size(), 8u) << "matches.tsv line " << Line.Number;
        SCOPED_TRACE("matches.tsv line " + std::to_string(Line.Number) + ": " + F[0]);
        const hwid::IdentityRecord A = Record(ParseMacs(F[1]), ParseSerials(F[2]));
        const hwid::IdentityRecord B = Record(ParseMacs(F[3]), ParseSerials(F[4]));
        EXPECT_EQ(hwid::CompareRecords(A, B, hwid::MatchPolicy::Any).Matches, Verdict(F[5], Line.Number));
        EXPECT_EQ(hwid::CompareRecords(A, B, hwid::MatchPolicy::Most).Matches, Verdict(F[6], Line.Number));
        EXPECT_EQ(hwid::CompareRecords(A, B, hwid::MatchPolicy::All).Matches, Verdict(F[7], Line.Number));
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
