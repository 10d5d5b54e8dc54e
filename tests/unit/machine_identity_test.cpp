// The machine identity's keyed hash against RFC 4231's vectors and its
// composition against the shared vectors (tests/vectors/hmac-sha256.tsv and
// identity-compositions.tsv), which the Java side's tests read too; and the
// properties of the composed text that no single vector shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "identity_format.h"
#include "machine_identity.h"
#include "part_hash.h"
#include "vector_file.h"

namespace {

using hwid::PartKind;
using hwid::RawPart;

std::string FromHex(const std::string& Hex)
{
    if (Hex.size() % 2 != 0)
        throw std::runtime_error("odd hexadecimal field: " + Hex);
    std::string Bytes;
    for (std::size_t i = 0; i < Hex.size(); i += 2)
        Bytes.push_back(static_cast<char>(std::stoi(Hex.substr(i, 2), nullptr, 16)));
    return Bytes;
}

std::string ToHex(const unsigned char* Bytes, std::size_t Length)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Hex;
    for (std::size_t i = 0; i < Length; ++i)
        Hex.append(1, Digits[Bytes[i] >> 4]).append(1, Digits[Bytes[i] & 15]);
    return Hex;
}

// A parts field: "n:HEX d:HEX m:HEX ...", or "-" for none.
std::vector<RawPart> ParseRawParts(const std::string& Field)
{
    std::vector<RawPart> Parts;
    if (Field == "-")
        return Parts;
    std::istringstream Words(Field);
    std::string Word;
    while (Words >> Word) {
        const std::string Kinds(hwid::identity_format::KindLetters, hwid::identity_format::KindCount);
        const std::size_t Kind = Kinds.find(Word[0]);
        if (Kind == std::string::npos || Word.size() < 2 || Word[1] != ':')
            throw std::runtime_error("malformed part: " + Word);
        Parts.push_back(RawPart{ static_cast<PartKind>(Kind), FromHex(Word.substr(2)) });
    }
    return Parts;
}

TEST(PartHash, GivesRfc4231Vectors)
{
    const std::vector<VectorLine> Lines = ReadVectorFile(HWID_HMAC_VECTORS_FILE);
    ASSERT_FALSE(Lines.empty());
    for (const VectorLine& Line : Lines) {
        ASSERT_EQ(Line.Fields.size(), 4u) << "hmac-sha256.tsv line " << Line.Number;
        SCOPED_TRACE("hmac-sha256.tsv line " + std::to_string(Line.Number) + ": " + Line.Fields[0]);
        const std::string Key = FromHex(Line.Fields[1]), Data = FromHex(Line.Fields[2]);
        const std::string& Expected = Line.Fields[3];
        unsigned char Mac[hwid::HmacSha256Bytes];
        ASSERT_TRUE(hwid::HmacSha256(reinterpret_cast<const unsigned char*>(Key.data()), Key.size(),
                                     reinterpret_cast<const unsigned char*>(Data.data()), Data.size(), Mac));
        EXPECT_EQ(ToHex(Mac, sizeof Mac).substr(0, Expected.size()), Expected);
    }
}

TEST(MachineIdentityComposition, GivesSharedVectors)
{
    const std::vector<VectorLine> Lines = ReadVectorFile(HWID_COMPOSITION_VECTORS_FILE);
    ASSERT_FALSE(Lines.empty());
    for (const VectorLine& Line : Lines) {
        ASSERT_EQ(Line.Fields.size(), 5u) << "identity-compositions.tsv line " << Line.Number;
        SCOPED_TRACE("identity-compositions.tsv line " + std::to_string(Line.Number) + ": " + Line.Fields[0]);
        std::string Text = "left over";
        const std::string Error = hwid::ComposeMachineIdentity(ParseRawParts(Line.Fields[2]), FromHex(Line.Fields[1]), Text);
        if (Line.Fields[3] == "ok") {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(Text, Line.Fields[4]);
        } else {
            ASSERT_EQ(Line.Fields[3], "error");
            EXPECT_EQ(Error, Line.Fields[4]);
            EXPECT_EQ(Text, "");
        }
    }
}

// Every character of any composed text must pass unescaped through JSON
// strings, URLs (RFC 3986's unreserved characters, which also survive
// form encoding) and HTTP header values, and the text must stay within the
// format's bound however many parts the machine has.
TEST(MachineIdentityComposition, TextIsSafeAndBoundedWithMorePartsThanItHolds)
{
    std::vector<RawPart> Parts;
    for (int i = 0; i < 100; ++i) {
        const std::string Number = std::to_string(i);
        Parts.push_back(RawPart{ PartKind::NetworkAddress, std::string("\x52\x54\x00\x12", 4) + static_cast<char>(i) + '\xff' });
        Parts.push_back(RawPart{ PartKind::DiskSerial, "serial " + Number });
        Parts.push_back(RawPart{ PartKind::MachineId, "machine " + Number });
    }
    std::string Text;
    ASSERT_EQ(hwid::ComposeMachineIdentity(Parts, "an application key for the tests", Text), "");
    EXPECT_EQ(Text.size(), hwid::identity_format::MaxTextLength);
    ASSERT_EQ(Text.compare(0, hwid::identity_format::PrefixLength, hwid::identity_format::Prefix), 0);
    for (char c : Text.substr(hwid::identity_format::PrefixLength))
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '2' && c <= '7') || c == '.' || c == '-')
            << "character " << static_cast<int>(static_cast<unsigned char>(c));

    // The same parts in another order give the same text.
    std::reverse(Parts.begin(), Parts.end());
    std::string Reversed;
    ASSERT_EQ(hwid::ComposeMachineIdentity(Parts, "an application key for the tests", Reversed), "");
    EXPECT_EQ(Reversed, Text);
}

}
