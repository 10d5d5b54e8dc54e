// The scrambler and the hexadecimal codec: fixed vectors, the treatment of
// characters outside the alphabet, round trips over every byte value, and
// comparisons with reference code written straight from the definitions
// over every length up to 300, every byte value and every pair of
// characters.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "hex_codec.h"
#include "hwid.h"

using std::string;

namespace {

const string Alphabet = "0123456789ABCDEF";

string ReferenceEncode(const string& Data)
{
    string Text;
    for (unsigned char Byte : Data) {
        Text += Alphabet[Byte >> 4];
        Text += Alphabet[Byte & 15];
    }
    return Text;
}

unsigned ReferenceValue(char c)
{
    const string::size_type Position = Alphabet.find(c);
    return Position == string::npos ? 255 : static_cast<unsigned>(Position);
}

string ReferenceDecode(const string& Text)
{
    string Data;
    for (size_t i = 0; i < Text.size(); i += 2) {
        const unsigned First = ReferenceValue(Text[i]);
        const unsigned Second = i + 1 < Text.size() ? ReferenceValue(Text[i + 1]) : 255;
        Data += static_cast<char>(((First * 16) & 255) | Second);
    }
    return Data;
}

string ReferenceXor(const string& Data, const string& Key)
{
    string Result;
    for (size_t i = 0; i < Data.size(); ++i)
        Result += static_cast<char>(Data[i] ^ Key[i % Key.size()]);
    return Result;
}

string RandomBytes(std::mt19937& Random, size_t Length)
{
    std::uniform_int_distribution<int> Byte(0, 255);
    string Data(Length, '\0');
    for (char& c : Data)
        c = static_cast<char>(Byte(Random));
    return Data;
}

// Makes a text of mostly digits of the alphabet, with the characters next to
// its ranges, the lower-case digits and arbitrary bytes mixed in.
string RandomHexText(std::mt19937& Random, size_t Length)
{
    const string Near = "/:@G`afgz\x00\x7F\x80\xB0\xC1\xFF";
    const string Others(Near.data(), Near.size() + 1);
    std::uniform_int_distribution<int> Pick(0, 99);
    std::uniform_int_distribution<int> Byte(0, 255);
    string Text(Length, '\0');
    for (char& c : Text) {
        const int Kind = Pick(Random);
        if (Kind < 80)
            c = Alphabet[static_cast<size_t>(Kind) % 16];
        else if (Kind < 92)
            c = Others[static_cast<size_t>(Kind) % Others.size()];
        else
            c = static_cast<char>(Byte(Random));
    }
    return Text;
}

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
    DecodeCase{ string("\0" "0", 2), "\xf0" },
    DecodeCase{ "A", "\xff" },
    DecodeCase{ "0", "\xff" },
    DecodeCase{ "ABC", "\xab\xff" },
    DecodeCase{ "A1B", "\xa1\xff" },
    DecodeCase{ "ab", "\xff" },
    // The neighbours of the ranges, and the ends of the ranges.
    DecodeCase{ "/:@G", "\xff\xff" },
    DecodeCase{ "09AF", "\x09\xaf" }),
    [](const testing::TestParamInfo<DecodeCase>& Info) { return CaseName(Info.index, Info.param.Hex); });

// Each vector is decoded inside a longer text, after every even number of
// characters up to 128: a pair decodes the same wherever it stands.
TEST(DecodeFromHexInText, VectorsDecodeTheSameAfterAnyPrefix)
{
    const DecodeCase Cases[] = {
        { "G1", "\xf1" }, { "1G", "\xff" }, { "ab", "\xff" }, { "a0", "\xf0" },
        { string("\0" "0", 2), "\xf0" }, { "/:@G", "\xff\xff" }, { "09AF", "\x09\xaf" },
    };
    for (const DecodeCase& c : Cases)
        for (size_t Before = 0; Before <= 128; Before += 2) {
            const string Text = string(Before, '7') + c.Hex + string(130 - Before, 'E');
            EXPECT_EQ(DecodeFromHex(Text), string(Before / 2, '\x77') + c.Bytes + string(65 - Before / 2, '\xee'))
                << '"' << c.Hex << "\" after " << Before << " characters";
        }
}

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

TEST(HexAgainstReference, EveryByteValue)
{
    string Data;
    for (int Byte = 0; Byte < 256; ++Byte)
        Data += static_cast<char>(Byte);
    Data += string(Data.rbegin(), Data.rend());
    EXPECT_EQ(EncodeToHex(Data), ReferenceEncode(Data));
    EXPECT_EQ(EncodeToHex(string(97, '\0')), string(194, '0'));
    EXPECT_EQ(EncodeToHex(string(97, '\xff')), string(194, 'F'));
}

// The text holds every pair of byte values as characters; shifted by one
// character, the same text splits every pair across two output bytes.
TEST(HexAgainstReference, EveryPairOfCharacters)
{
    string Text;
    for (int First = 0; First < 256; ++First)
        for (int Second = 0; Second < 256; ++Second) {
            Text += static_cast<char>(First);
            Text += static_cast<char>(Second);
        }
    EXPECT_EQ(DecodeFromHex(Text), ReferenceDecode(Text));
    EXPECT_EQ(DecodeFromHex(Text.substr(1)), ReferenceDecode(Text.substr(1)));
}

TEST(HexAgainstReference, EveryLengthUpTo300)
{
    std::mt19937 Random(17);
    for (size_t Length = 0; Length <= 300; ++Length) {
        const string Data = RandomBytes(Random, Length);
        ASSERT_EQ(EncodeToHex(Data), ReferenceEncode(Data)) << "length " << Length;
        const string Text = RandomHexText(Random, Length);
        ASSERT_EQ(DecodeFromHex(Text), ReferenceDecode(Text)) << "length " << Length;
    }
}

TEST(HexAgainstReference, LongRandomData)
{
    std::mt19937 Random(13);
    for (size_t Length : { 1023, 1024, 1025, 2047, 2048, 2049, 3000, 4096, 65537, (1 << 20) + 7 }) {
        const string Data = RandomBytes(Random, Length);
        const string Text = EncodeToHex(Data);
        ASSERT_EQ(Text, ReferenceEncode(Data)) << "length " << Length;
        ASSERT_EQ(DecodeFromHex(Text), Data) << "length " << Length;
    }
}

// The codec's own functions write exactly their output, from and to any
// address: guard bytes around the output show a write outside it.
TEST(HexCodecBounds, WritesOnlyItsOutputAtAnyOffset)
{
    const char Guard = '\x5a';
    const size_t MaxOffset = 64;
    const auto CheckGuards = [&](const std::vector<char>& Out, size_t Offset, size_t Length) {
        for (size_t i = 0; i < Offset; ++i)
            ASSERT_EQ(Out[i], Guard) << "written before the output, at " << i;
        for (size_t i = Offset + Length; i < Out.size(); ++i)
            ASSERT_EQ(Out[i], Guard) << "written after the output, at " << i - Offset;
    };
    std::mt19937 Random(7);
    for (size_t Length = 0; Length <= 300; ++Length) {
        const string Data = RandomBytes(Random, Length);
        const string Text = RandomHexText(Random, Length);
        const string Encoded = ReferenceEncode(Data), Decoded = ReferenceDecode(Text);
        for (size_t InOffset = 0; InOffset < MaxOffset; InOffset += Length % 7 + 1)
            for (size_t OutOffset : { size_t(0), size_t(1), InOffset, MaxOffset - 1 }) {
                std::vector<unsigned char> In(InOffset);
                In.insert(In.end(), Data.begin(), Data.end());
                std::vector<char> Out(OutOffset + 2 * Length + MaxOffset, Guard);
                hwid::hex::EncodeHex(In.data() + InOffset, Length, Out.data() + OutOffset);
                CheckGuards(Out, OutOffset, 2 * Length);
                ASSERT_EQ(string(Out.data() + OutOffset, 2 * Length), Encoded)
                    << "encode, length " << Length << ", offsets " << InOffset << "/" << OutOffset;

                std::vector<char> TextIn(InOffset);
                TextIn.insert(TextIn.end(), Text.begin(), Text.end());
                std::vector<char> Bytes(OutOffset + Decoded.size() + MaxOffset, Guard);
                hwid::hex::DecodeHex(TextIn.data() + InOffset, Length,
                                     reinterpret_cast<unsigned char*>(Bytes.data() + OutOffset));
                CheckGuards(Bytes, OutOffset, Decoded.size());
                ASSERT_EQ(string(Bytes.data() + OutOffset, Decoded.size()), Decoded)
                    << "decode, length " << Length << ", offsets " << InOffset << "/" << OutOffset;
            }
    }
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

// Keys of every length up to 40 and long ones, longer than the data as well,
// scramble data of every length up to 300 and one long text.
TEST(EncodeKeyAgainstReference, ManyKeyAndDataLengths)
{
    std::mt19937 Random(19);
    std::vector<size_t> KeyLengths;
    for (size_t Length = 1; Length <= 40; ++Length)
        KeyLengths.push_back(Length);
    for (size_t Length : { 511, 512, 513, 1023, 1024, 1025, 3000 })
        KeyLengths.push_back(Length);
    for (size_t KeyLength : KeyLengths) {
        const string Key = RandomBytes(Random, KeyLength);
        for (size_t Length = 0; Length <= 300; Length += KeyLength < 41 ? 1 : 23) {
            const string Data = RandomBytes(Random, Length);
            ASSERT_EQ(EncodeKey(Data, Key), ReferenceXor(Data, Key))
                << "key length " << KeyLength << ", data length " << Length;
        }
        const string Long = RandomBytes(Random, 5000 + KeyLength);
        ASSERT_EQ(EncodeKey(Long, Key), ReferenceXor(Long, Key)) << "key length " << KeyLength;
        ASSERT_EQ(DecodeKey(EncodeKey(Long, Key), Key), Long) << "key length " << KeyLength;
    }
}

}
