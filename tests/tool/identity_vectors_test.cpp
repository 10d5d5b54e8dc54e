// The C++ machine identity decoder and matching against the shared vectors
// in tests/vectors/identities.tsv and identity-matches.tsv, which the Java
// decoder's tests read too; and the policy names.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "identity_match.h"
#include "identity_parser.h"
#include "vector_file.h"

namespace {

namespace format = hwid::identity_format;

// The parts of an identity as the vector files write them: "n:HASH d:HASH",
// "-" for none.
std::string PartsField(const hwid::MachineIdentity& Identity)
{
    std::string Field;
    for (std::size_t k = 0; k < format::KindCount; ++k)
        for (const std::string& Hash : Identity.Parts[k])
            Field.append(Field.empty() ? "" : " ").append(1, format::KindLetters[k]).append(":").append(Hash);
    return Field.empty() ? "-" : Field;
}

// Counts of each kind as the match vectors write them: "n1 d0 m1".
std::string CountsField(const std::vector<std::string> (&Parts)[format::KindCount])
{
    std::string Field;
    for (std::size_t k = 0; k < format::KindCount; ++k)
        Field.append(k == 0 ? "" : " ").append(1, format::KindLetters[k]).append(std::to_string(Parts[k].size()));
    return Field;
}

TEST(MachineIdentityVectors, DecodeGivesExpectedPartsOrMessage)
{
    const std::vector<VectorLine> Lines = ReadVectorFile(HWID_IDENTITY_VECTORS_FILE);
    ASSERT_FALSE(Lines.empty());
    for (const VectorLine& Line : Lines) {
        ASSERT_EQ(Line.Fields.size(), 4u) << "identities.tsv line " << Line.Number;
        SCOPED_TRACE("identities.tsv line " + std::to_string(Line.Number) + ": " + Line.Fields[0]);
        hwid::MachineIdentity Identity;
        const std::string Error = hwid::ParseMachineIdentity(Line.Fields[1], Identity);
        if (Line.Fields[2] == "ok") {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(PartsField(Identity), Line.Fields[3]);
            EXPECT_EQ(Identity.Text, Line.Fields[1]);
        } else {
            ASSERT_EQ(Line.Fields[2], "error");
            EXPECT_EQ(Error, Line.Fields[3]);
            EXPECT_EQ(PartsField(Identity), "-");
            EXPECT_EQ(Identity.Text, "");
        }
    }
}

TEST(MachineIdentityVectors, MatchGivesExpectedVerdictsAndReport)
{
    const char* const Policies[] = { "any", "two", "most", "all", "3" };
    const std::vector<VectorLine> Lines = ReadVectorFile(HWID_IDENTITY_MATCH_VECTORS_FILE);
    ASSERT_FALSE(Lines.empty());
    for (const VectorLine& Line : Lines) {
        ASSERT_EQ(Line.Fields.size(), 7u) << "identity-matches.tsv line " << Line.Number;
        SCOPED_TRACE("identity-matches.tsv line " + std::to_string(Line.Number) + ": " + Line.Fields[0]);
        hwid::MachineIdentity A, B;
        ASSERT_EQ(hwid::ParseMachineIdentity(Line.Fields[1], A), "");
        ASSERT_EQ(hwid::ParseMachineIdentity(Line.Fields[2], B), "");
        std::istringstream Verdicts(Line.Fields[3]);
        for (const char* Name : Policies) {
            hwid::IdentityPolicy Policy;
            ASSERT_EQ(hwid::ParseIdentityPolicy(Name, Policy), "");
            std::string Expected;
            ASSERT_TRUE(static_cast<bool>(Verdicts >> Expected));
            const hwid::IdentityComparison Comparison = hwid::CompareIdentities(A, B, Policy);
            EXPECT_EQ(Comparison.Matches ? "yes" : "no", Expected) << "--require " << Name;
            EXPECT_EQ(CountsField(Comparison.Equal), Line.Fields[4]);
            EXPECT_EQ(CountsField(Comparison.Missing), Line.Fields[5]);
            EXPECT_EQ(CountsField(Comparison.Added), Line.Fields[6]);
        }
    }
}

TEST(MachineIdentityPolicy, NamesAndCounts)
{
    const std::string Refusal = "a policy is any, two, most, all or a number of parts from 1 to "
        + std::to_string(format::MaxParts());
    const struct {
        const char* Name;
        const char* Error;  // empty when accepted
        hwid::IdentityPolicy::Rule Rule;
        std::size_t Count;
    } Cases[] = {
        { "any", "", hwid::IdentityPolicy::AtLeast, 1 },
        { "two", "", hwid::IdentityPolicy::AtLeast, 2 },
        { "most", "", hwid::IdentityPolicy::Most, 0 },
        { "all", "", hwid::IdentityPolicy::All, 0 },
        { "1", "", hwid::IdentityPolicy::AtLeast, 1 },
        { "65", "", hwid::IdentityPolicy::AtLeast, 65 },
        { "0", "x", {}, 0 },
        { "66", "x", {}, 0 },
        { "007", "", hwid::IdentityPolicy::AtLeast, 7 },
        { "0007", "x", {}, 0 },
        { "-1", "x", {}, 0 },
        { "3 ", "x", {}, 0 },
        { "", "x", {}, 0 },
        { "ANY", "x", {}, 0 },
        { "99999999999999999999", "x", {}, 0 },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string("policy \"") + Case.Name + "\"");
        hwid::IdentityPolicy Policy;
        const std::string Error = hwid::ParseIdentityPolicy(Case.Name, Policy);
        if (*Case.Error != '\0') {
            EXPECT_EQ(Error, Refusal);
            continue;
        }
        ASSERT_EQ(Error, "");
        EXPECT_EQ(Policy.Kind, Case.Rule);
        if (Case.Rule == hwid::IdentityPolicy::AtLeast) {
            EXPECT_EQ(Policy.Count, Case.Count);
        }
    }
}

}
