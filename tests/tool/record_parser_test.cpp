// Properties of the record decoder beyond the fixed vectors: every record
// that libhwid can build decodes back to its parts, and no input, however
// long or random, makes it fail other than with a one-line reason.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "hwid.h"
#include "hwid_scramble_key.h"
#include "record_parser.h"

namespace {

const std::string Key = HWID_SCRAMBLE_KEY;
const char HexDigits[] = "0123456789ABCDEF";

TEST(RecordParser, EveryBuildableRecordRoundTrips)
{
    std::mt19937 Random(4);
    for (int Round = 0; Round < 2000; ++Round) {
        std::string Record("MAC: ");
        std::vector<std::string> Macs, Serials;
        const int MacCount = static_cast<int>(Random() % 5);
        for (int i = 0; i < MacCount; ++i) {
            std::string Digits, Mac;
            for (int k = 0; k < 12; ++k)
                Digits.push_back(HexDigits[Random() % 16]);
            for (int k = 0; k < 12; k += 2)
                Mac.append(k == 0 ? "" : ":").append(Digits, k, 2);
            Record.append(Digits).push_back(';');
            Macs.push_back(Mac);
        }
        Record.append("HDD: ");
        // Serials as drives deliver them: 20 bytes, no zero byte, no ";".
        const int DriveCount = static_cast<int>(Random() % 7);
        for (int i = 0; i < DriveCount; ++i) {
            std::string Serial;
            for (int k = 0; k < 20; ++k) {
                char c;
                do
                    c = static_cast<char>(Random() % 256);
                while (c == '\0' || c == ';');
                Serial.push_back(c);
            }
            Record.append(Serial).push_back(';');
            Serials.push_back(Serial);
        }

        hwid::IdentityRecord Parsed;
        ASSERT_EQ(hwid::DecodeIdentity(EncodeToHex(EncodeKey(Record, Key)), Key, Parsed), "") << Record;
        EXPECT_EQ(Parsed.Macs, Macs);
        EXPECT_EQ(Parsed.Serials, Serials);
        EXPECT_EQ(Parsed.Plain, Record);
    }
}

void ExpectOneLineReason(const std::string& Error)
{
    EXPECT_FALSE(Error.empty());
    EXPECT_EQ(Error.find('\n'), std::string::npos) << Error;
}

TEST(RecordParser, RandomInputGetsOneLineReason)
{
    std::mt19937 Random(7);
    for (int Round = 0; Round < 20000; ++Round) {
        std::string Input(Random() % 400, '\0');
        const bool HexOnly = Round % 2 == 0;
        for (char& c : Input)
            c = HexOnly ? HexDigits[Random() % 16] : static_cast<char>(Random() % 256);
        hwid::IdentityRecord Record;
        const std::string Error = hwid::DecodeIdentity(Input, Key, Record);
        if (!Error.empty())
            ExpectOneLineReason(Error);
        const std::string PlainError = hwid::ParseRecord(Input, Record);
        if (!PlainError.empty())
            ExpectOneLineReason(PlainError);
    }
}

TEST(RecordParser, TenMegabytesAreRejectedAtOnce)
{
    const std::string Digits(10 * 1024 * 1024, 'A');
    hwid::IdentityRecord Record;
    EXPECT_EQ(hwid::DecodeIdentity(Digits, Key, Record),
              "too long: 10485760 hexadecimal digits, but an identity has at most 376");
    EXPECT_EQ(hwid::ParseRecord(Digits, Record),
              "does not decode to an identity record: wrong key?");
}

// Drive lists made only of ";" stress the grouping of pieces into entries:
// n separators are n empty pieces, and an entry of k pieces holds k - 1
// bytes, so six entries take at most 6 * 21 pieces.
TEST(RecordParser, DriveListsOfSeparatorsOnly)
{
    const std::string Ambiguous =
        "ambiguous drive list: its entries can be split at \";\" in more than one way"
        " (a serial holds \";\")";
    hwid::IdentityRecord Record;
    EXPECT_EQ(hwid::ParseRecord("MAC: HDD: ;", Record), "");
    EXPECT_EQ(Record.Serials, std::vector<std::string>{ "" });
    for (int Count = 2; Count <= 125; ++Count)
        EXPECT_EQ(hwid::ParseRecord("MAC: HDD: " + std::string(Count, ';'), Record), Ambiguous) << Count;

    EXPECT_EQ(hwid::ParseRecord("MAC: HDD: " + std::string(126, ';'), Record), "");
    EXPECT_EQ(Record.Serials, std::vector<std::string>(6, std::string(20, ';')));

    // The 127th ";" (record byte 137) is the first that six entries cannot hold.
    for (int Count = 127; Count <= 178; ++Count)
        EXPECT_EQ(hwid::ParseRecord("MAC: HDD: " + std::string(Count, ';'), Record),
                  "does not decode to an identity record: record byte 137 does not fit the drive list"
                  " (wrong key?)")
            << Count;
}

std::string Repeated(const std::string& Text, int Count)
{
    std::string Result;
    for (int i = 0; i < Count; ++i)
        Result += Text;
    return Result;
}

// The error names the first record byte that no grouping of the drive list
// can hold, whatever comes after it.
TEST(RecordParser, ErrorNamesTheFirstByteNoGroupingHolds)
{
    const std::string Six = "MAC: HDD: " + Repeated("ABCDEFGHIJ;", 6); // bytes 11 to 76
    const std::string Full = "MAC: HDD: " + std::string(126, ';');     // bytes 11 to 136
    const struct {
        std::string Record;
        int Byte;
    } Cases[] = {
        // The sixth serial may take the seventh piece's first nine bytes
        // ("ABCDEFGHIJ;KLMNOPQRS"), not the tenth.
        { Six + "KLMNOPQRSTUVWXYZ;", 86 },
        { Six + "KLMNOPQRS", 0 },
        { Six + "KLMNOPQRST", 86 },
        // A sixth serial of 20 bytes leaves no room for any byte after its ";".
        { "MAC: HDD: " + Repeated("ABCDEFGHIJKLMNOPQRST;", 6) + "U", 137 },
        { Full + std::string(21, 'A') + ';', 137 },
        { Full + 'A' + std::string(1, '\0') + ';', 137 },
        { "MAC: HDD: " + Repeated("ABCDEFGHIJ;", 5) + "ABCDEFGHIJKLMNOPQRSTU;", 86 },
        { "MAC: HDD: AB;" + std::string(1, '\0') + std::string(30, 'A') + ';', 14 },
        { "MAC: HDD: AB;" + std::string(30, 'A') + std::string(1, '\0') + ';', 34 },
    };
    for (const auto& Case : Cases) {
        hwid::IdentityRecord Record;
        const std::string Expected = Case.Byte == 0
            ? "truncated: the record ends after " + std::to_string(Case.Record.size())
                + " bytes, inside the drive list"
            : "does not decode to an identity record: record byte " + std::to_string(Case.Byte)
                + " does not fit the drive list (wrong key?)";
        EXPECT_EQ(hwid::ParseRecord(Case.Record, Record), Expected) << Case.Record;
    }
}

}
