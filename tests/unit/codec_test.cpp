// The scrambler and the hexadecimal codec: fixed vectors, the treatment of
// characters outside the alphabet, and round trips over every byte value.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "case_name.h"
#include "hwid.h"

using std::string;

namespace {

struct HexCase {
    string Bytes;
    string Hex;
};

class EncodeToHexTest : public testing::TestWithParam<HexCase> {};

TEST_P(EncodeToHexTest, WritesTwoUpperCaseDigitsPerByte)
{
    EXPECT_EQ(EncodeToHex(GetParam().Bytes), GetParam().Hex);
}

INSTANTIATE_TEST_SUITE_P(Vectors, EncodeToHexTest, testing::Values(
    HexCase{ "", "" },
    HexCase{ string(1, '\0'), "00" },
    HexCase{ "\xff", "FF" },
    HexCase{ "\x0a", "0A" },
    HexCase{ "abc", "616263" },
    HexCase{ string("\x80\x7f\0\x01", 4), "807F0001" }),
    [](const testing::TestParamInfo<HexCase>& Info) { return CaseName(Info.index, Info.param.Hex); });

struct DecodeCase {
    string Hex;
    string Bytes;
};

class DecodeFromHexTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFromHexTest, DecodesWithoutValidating)
{
    EXPECT_EQ(DecodeFromHex(GetParam().Hex), GetParam().Bytes) << "input \"" << GetParam().Hex << '"';
}

// Outside "0123456789ABCDEF" a character counts as 255: first of a pair it
// makes the high nibble F, second of a pair it makes the byte FF, and a
// missing second character counts the same.
INSTANTIATE_TEST_SUITE_P(Vectors, DecodeFromHexTest, testing::Values(
    DecodeCase{ "", "" },
    DecodeCase{ "616263", "abc" },
    DecodeCase{ "00FF0A", string("\0\xff\x0a", 3) },
    DecodeCase{ "ff", "\xff" },
    DecodeCase{ "a0", "\xf0" },
    DecodeCase{ "0a", "\xff" },
    DecodeCase{ "G1", "\xf1" },
    DecodeCase{ "1G", "\xff" },
    DecodeCase{ string("\0" "7", 2), "\xf7" },
    DecodeCase{ "\xc3" "5", "\xf5" },
    DecodeCase{ "A", "\xff" },
    DecodeCase{ "ABC", "\xab\xff" }),
    [](const testing::TestParamInfo<DecodeCase>& Info) { return CaseName(Info.index, Info.param.Hex); });

TEST(HexRoundTrip, EveryByteValueSurvives)
{
    string All;
    for (int b = 0; b < 256; ++b)
        All.push_back(static_cast<char>(b));
    const string Hex = EncodeToHex(All);
    ASSERT_EQ(Hex.size(), 512u);
    EXPECT_EQ(Hex.find_first_not_of("0123456789ABCDEF"), string::npos);
    EXPECT_EQ(DecodeFromHex(Hex), All);
}

TEST(HexRoundTrip, RandomTextsOfManyLengths)
{
    std::mt19937 Random(20261222);
    for (size_t Length = 0; Length < 300; ++Length) {
        string Data(Length, '\0');
        for (char& c : Data)
            c = static_cast<char>(Random());
        EXPECT_EQ(DecodeFromHex(EncodeToHex(Data)), Data) << "length " << Length;
    }
}

struct KeyCase {
    string Data;
    string Key;
    string Expected;
};

class EncodeKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(EncodeKeyTest, XorsWithTheRepeatedKey)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(EncodeToHex(EncodeKey(c.Data, c.Key)), EncodeToHex(c.Expected));
    EXPECT_EQ(DecodeKey(c.Data, c.Key), EncodeKey(c.Data, c.Key));
}

INSTANTIATE_TEST_SUITE_P(Vectors, EncodeKeyTest, testing::Values(
    KeyCase{ "", "KEY", "" },
    // One-byte key: every byte XOR 0x20 swaps the case of letters.
    KeyCase{ "abcXYZ", " ", "ABCxyz" },
    // The key restarts after every full key length.
    KeyCase{ "\x01\x02\x03\x04\x05", string("\x01\x02", 2), string("\0\0\x02\x06\x04", 5) },
    // A key longer than the data uses only its first bytes.
    KeyCase{ "AB", "ABCDEFGHIJ", string("\0\0", 2) },
    // Bytes of 128 and more, and zero bytes in the data.
    KeyCase{ string("\x80\0\xff", 3), "\x7f", string("\xff\x7f\x80", 3) },
    // An empty key leaves the data as they are.
    KeyCase{ string("MAC: \0x", 7), "", string("MAC: \0x", 7) }),
    [](const testing::TestParamInfo<KeyCase>& Info) {
        return CaseName(Info.index, EncodeToHex(Info.param.Data) + " key " + EncodeToHex(Info.param.Key));
    });

TEST(EncodeKeyTwice, GivesTheDataBack)
{
    std::mt19937 Random(7);
    for (size_t KeyLength = 1; KeyLength < 25; ++KeyLength) {
        string Data(100 + KeyLength, '\0'), Key(KeyLength, '\0');
        for (char& c : Data)
            c = static_cast<char>(Random());
        for (char& c : Key)
            c = static_cast<char>(Random());
        EXPECT_EQ(EncodeKey(EncodeKey(Data, Key), Key), Data);
        EXPECT_EQ(DecodeKey(EncodeKey(Data, Key), Key), Data);
    }
}

}
