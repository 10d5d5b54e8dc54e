// Differential tests of the codec: every vector path of hex_codec.h that this
// processor can run, the portable path, and the exported EncodeToHex,
// DecodeFromHex and EncodeKey, each against a reference written straight
// from the definitions, over all lengths 0..300 at many alignments, random
// and chosen contents.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "hex_codec.h"
#include "hwid.h"

namespace {

const std::string Alphabet = "0123456789ABCDEF";

std::string ReferenceEncode(const std::string& Data)
{
    std::string Text;
    for (unsigned char Byte : Data) {
        Text += Alphabet[Byte >> 4];
        Text += Alphabet[Byte & 15];
    }
    return Text;
}

unsigned ReferenceValue(char c)
{
    const std::string::size_type Position = Alphabet.find(c);
    return Position == std::string::npos ? 255 : static_cast<unsigned>(Position);
}

std::string ReferenceDecode(const std::string& Text)
{
    std::string Data;
    for (std::size_t i = 0; i < Text.size(); i += 2) {
        const unsigned First = ReferenceValue(Text[i]);
        const unsigned Second = i + 1 < Text.size() ? ReferenceValue(Text[i + 1]) : 255;
        Data += static_cast<char>(((First * 16) & 255) | Second);
    }
    return Data;
}

std::string ReferenceXor(const std::string& Data, const std::string& Key)
{
    std::string Result;
    for (std::size_t i = 0; i < Data.size(); ++i)
        Result += static_cast<char>(Data[i] ^ Key[i % Key.size()]);
    return Result;
}

std::string RandomBytes(std::mt19937& Random, std::size_t Length)
{
    std::uniform_int_distribution<int> Byte(0, 255);
    std::string Data(Length, '\0');
    for (char& c : Data)
        c = static_cast<char>(Byte(Random));
    return Data;
}

// Mostly digits of the alphabet, with the characters next to its ranges, the
// lower-case digits and arbitrary bytes mixed in.
std::string RandomHexText(std::mt19937& Random, std::size_t Length)
{
    const std::string Near = "/:@G`afgz\x00\x7F\x80\xB0\xC1\xFF";
    const std::string Others(Near.data(), Near.size() + 1);
    std::uniform_int_distribution<int> Pick(0, 99);
    std::uniform_int_distribution<int> Byte(0, 255);
    std::string Text(Length, '\0');
    for (char& c : Text) {
        const int Kind = Pick(Random);
        if (Kind < 80)
            c = Alphabet[static_cast<std::size_t>(Kind) % 16];
        else if (Kind < 92)
            c = Others[static_cast<std::size_t>(Kind) % Others.size()];
        else
            c = static_cast<char>(Byte(Random));
    }
    return Text;
}

struct CodecPath {
    const char* Name;
    bool (*Available)();
    void (*Encode)(const unsigned char*, std::size_t, char*);
    void (*Decode)(const char*, std::size_t, unsigned char*);
};

void PrintTo(const CodecPath& Path, std::ostream* Stream)
{
    *Stream << Path.Name;
}

bool Always()
{
    return true;
}

#ifdef HWID_HEX_X86
bool HasSse2()
{
    return __builtin_cpu_supports("sse2");
}

bool HasAvx2()
{
    return __builtin_cpu_supports("avx2");
}
#endif

const CodecPath Paths[] = {
    { "portable", Always, hwid::hex::EncodePortable, hwid::hex::DecodePortable },
#ifdef HWID_HEX_X86
    { "sse2", HasSse2, hwid::hex::EncodeSse2, hwid::hex::DecodeSse2 },
    { "avx2", HasAvx2, hwid::hex::EncodeAvx2, hwid::hex::DecodeAvx2 },
#endif
    { "dispatch", Always, hwid::hex::EncodeHex, hwid::hex::DecodeHex },
};

// Guard bytes around the output show writes outside it.
const char Guard = '\x5A';
const std::size_t MaxOffset = 64;

class CodecPathTest : public ::testing::TestWithParam<CodecPath> {
protected:
    void SetUp() override
    {
        if (!GetParam().Available())
            GTEST_SKIP() << "this processor lacks " << GetParam().Name;
    }

    std::string Encode(const std::string& Data, std::size_t InOffset, std::size_t OutOffset)
    {
        std::vector<unsigned char> In(InOffset);
        In.insert(In.end(), Data.begin(), Data.end());
        std::vector<char> Out(OutOffset + 2 * Data.size() + MaxOffset, Guard);
        GetParam().Encode(In.data() + InOffset, Data.size(), Out.data() + OutOffset);
        CheckGuards(Out, OutOffset, 2 * Data.size());
        return std::string(Out.data() + OutOffset, 2 * Data.size());
    }

    std::string Decode(const std::string& Text, std::size_t InOffset, std::size_t OutOffset)
    {
        std::vector<char> In(InOffset);
        In.insert(In.end(), Text.begin(), Text.end());
        const std::size_t Length = (Text.size() + 1) / 2;
        std::vector<char> Out(OutOffset + Length + MaxOffset, Guard);
        GetParam().Decode(In.data() + InOffset, Text.size(), reinterpret_cast<unsigned char*>(Out.data() + OutOffset));
        CheckGuards(Out, OutOffset, Length);
        return std::string(Out.data() + OutOffset, Length);
    }

private:
    static void CheckGuards(const std::vector<char>& Out, std::size_t Offset, std::size_t Length)
    {
        for (std::size_t i = 0; i < Offset; ++i)
            ASSERT_EQ(Out[i], Guard) << "written before the output, at " << i;
        for (std::size_t i = Offset + Length; i < Out.size(); ++i)
            ASSERT_EQ(Out[i], Guard) << "written after the output, at " << i - Offset;
    }
};

TEST_P(CodecPathTest, EncodeMatchesReferenceForEveryLengthAndAlignment)
{
    std::mt19937 Random(7);
    for (std::size_t Length = 0; Length <= 300; ++Length) {
        const std::string Data = RandomBytes(Random, Length);
        const std::string Expected = ReferenceEncode(Data);
        for (std::size_t InOffset = 0; InOffset < MaxOffset; InOffset += Length % 7 + 1)
            for (std::size_t OutOffset : { std::size_t(0), std::size_t(1), InOffset, MaxOffset - 1 })
                ASSERT_EQ(Encode(Data, InOffset, OutOffset), Expected)
                    << "length " << Length << ", offsets " << InOffset << "/" << OutOffset;
    }
}

TEST_P(CodecPathTest, EncodeCoversEveryByteValue)
{
    std::string Data;
    for (int Byte = 0; Byte < 256; ++Byte)
        Data += static_cast<char>(Byte);
    Data += std::string(Data.rbegin(), Data.rend());
    EXPECT_EQ(Encode(Data, 0, 0), ReferenceEncode(Data));
    EXPECT_EQ(Encode(std::string(97, '\0'), 3, 5), std::string(194, '0'));
    EXPECT_EQ(Encode(std::string(97, '\xFF'), 3, 5), std::string(194, 'F'));
}

TEST_P(CodecPathTest, DecodeMatchesReferenceForEveryLengthAndAlignment)
{
    std::mt19937 Random(11);
    for (std::size_t Length = 0; Length <= 300; ++Length) {
        const std::string Text = RandomHexText(Random, Length);
        const std::string Expected = ReferenceDecode(Text);
        for (std::size_t InOffset = 0; InOffset < MaxOffset; InOffset += Length % 7 + 1)
            for (std::size_t OutOffset : { std::size_t(0), std::size_t(1), InOffset, MaxOffset - 1 })
                ASSERT_EQ(Decode(Text, InOffset, OutOffset), Expected)
                    << "length " << Length << ", offsets " << InOffset << "/" << OutOffset;
    }
}

// Every pair of byte values, in one text long enough for every vector path.
TEST_P(CodecPathTest, DecodeCoversEveryPairOfCharacters)
{
    std::string Text;
    for (int First = 0; First < 256; ++First)
        for (int Second = 0; Second < 256; ++Second) {
            Text += static_cast<char>(First);
            Text += static_cast<char>(Second);
        }
    const std::string Expected = ReferenceDecode(Text);
    EXPECT_EQ(Decode(Text, 0, 0), Expected);
    // Shifted by one character, every pair is split across two outputs.
    EXPECT_EQ(Decode(Text.substr(1), 1, 0), ReferenceDecode(Text.substr(1)));
}

TEST_P(CodecPathTest, DecodeOutsideTheAlphabet)
{
    struct Case {
        std::string Text;
        std::string Bytes;
    };
    const Case Cases[] = {
        { "", "" },
        { "0", "\xFF" },                  // odd last character: the byte FF
        { "A1B", "\xA1\xFF" },
        { "G1", std::string("\xF1") },    // outside as first: high nibble F
        { "1G", "\xFF" },                 // outside as second: the whole byte FF
        { "ab", "\xFF" },                 // lower case is outside
        { "a0", std::string("\xF0") },
        { std::string("\0\x30", 2), std::string("\xF0") },
        { "/:@G", "\xFF\xFF" },           // the neighbours of the ranges
        { "09AF", "\x09\xAF" },
    };
    for (const Case& c : Cases) {
        // Alone, and inside a text long enough for the vector paths, at every
        // pair position of a 64-character block.
        EXPECT_EQ(Decode(c.Text, 0, 0), c.Bytes) << '"' << c.Text << '"';
        if (c.Text.size() % 2 != 0)
            continue;
        for (std::size_t Before = 0; Before <= 128; Before += 2) {
            const std::string Text = std::string(Before, '7') + c.Text + std::string(130 - Before, 'E');
            EXPECT_EQ(Decode(Text, 0, 0), std::string(Before / 2, '\x77') + c.Bytes + std::string(65 - Before / 2, '\xEE'))
                << '"' << c.Text << "\" after " << Before << " characters";
        }
    }
}

TEST_P(CodecPathTest, RoundTripOfLongRandomData)
{
    std::mt19937 Random(13);
    for (std::size_t Length : { std::size_t(4096), std::size_t(65537), std::size_t(1) << 20 }) {
        const std::string Data = RandomBytes(Random, Length);
        const std::string Text = Encode(Data, 0, 0);
        EXPECT_EQ(Text, ReferenceEncode(Data)) << "length " << Length;
        EXPECT_EQ(Decode(Text, 0, 0), Data) << "length " << Length;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CodecPathTest, ::testing::ValuesIn(Paths),
                         [](const ::testing::TestParamInfo<CodecPath>& Info) { return std::string(Info.param.Name); });

TEST(ExportedCodec, EncodeToHexAndDecodeFromHexMatchTheReference)
{
    std::mt19937 Random(17);
    for (std::size_t Length = 0; Length <= 300; ++Length) {
        const std::string Data = RandomBytes(Random, Length);
        ASSERT_EQ(EncodeToHex(Data), ReferenceEncode(Data)) << "length " << Length;
        const std::string Text = RandomHexText(Random, Length);
        ASSERT_EQ(DecodeFromHex(Text), ReferenceDecode(Text)) << "length " << Length;
    }
    // EncodeToHex builds long results a stretch of 1024 bytes at a time.
    for (std::size_t Length : { 1023, 1024, 1025, 2047, 2048, 2049, 3000 }) {
        const std::string Data = RandomBytes(Random, Length);
        ASSERT_EQ(EncodeToHex(Data), ReferenceEncode(Data)) << "length " << Length;
    }
    const std::string Big = RandomBytes(Random, (std::size_t(1) << 20) + 7);
    EXPECT_EQ(EncodeToHex(Big), ReferenceEncode(Big));
    EXPECT_EQ(DecodeFromHex(ReferenceEncode(Big)), Big);
}

TEST(ExportedCodec, EncodeKeyMatchesTheReference)
{
    std::mt19937 Random(19);
    std::vector<std::size_t> KeyLengths;
    for (std::size_t Length = 1; Length <= 40; ++Length)
        KeyLengths.push_back(Length);
    // Keys around and beyond the length that the scrambler lays out repeatedly.
    for (std::size_t Length : { 511, 512, 513, 1023, 1024, 1025, 3000 })
        KeyLengths.push_back(Length);
    for (std::size_t KeyLength : KeyLengths) {
        const std::string Key = RandomBytes(Random, KeyLength);
        for (std::size_t Length = 0; Length <= 300; Length += KeyLength < 41 ? 1 : 23) {
            const std::string Data = RandomBytes(Random, Length);
            ASSERT_EQ(EncodeKey(Data, Key), ReferenceXor(Data, Key))
                << "key length " << KeyLength << ", data length " << Length;
        }
        const std::string Long = RandomBytes(Random, 5000 + KeyLength);
        ASSERT_EQ(EncodeKey(Long, Key), ReferenceXor(Long, Key)) << "key length " << KeyLength;
        ASSERT_EQ(DecodeKey(EncodeKey(Long, Key), Key), Long) << "key length " << KeyLength;
    }
}

}
