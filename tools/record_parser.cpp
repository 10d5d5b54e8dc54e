// Identity record decoding for the hwid tool. The hexadecimal text is
// checked strictly here, so that libhwid's lenient DecodeFromHex only ever
// sees well-formed input; unscrambling is libhwid's own DecodeKey.
#include "record_parser.h"

#include <array>
#include <regex>
#include <string>
#include <utility>

#include "hex_codec.h"
#include "hwid.h"
#include "mac_address.h"
#include "record_format.h"

namespace hwid {

namespace {

// Tells whether c is a digit of the library's alphabet, "0123456789ABCDEF".
bool IsHexDigit(char c)
{
    return hex::DigitValues[static_cast<unsigned char>(c)] != 255;
}

std::string Truncated(const std::string& Plain, const char* Section)
{
    return "truncated: the record ends after " + std::to_string(Plain.size())
        + " bytes, inside the " + Section;
}

std::string ByteDoesNotFit(std::string::size_type At, const char* Section)
{
    return "does not decode to an identity record: record byte " + std::to_string(At + 1)
        + " does not fit the " + Section + " (wrong key?)";
}

std::string CheckHex(const std::string& Hex)
{
    if (Hex.empty())
        return "empty input: an identity is hexadecimal text";
    for (std::string::size_type i = 0; i < Hex.size(); ++i) {
        if (IsHexDigit(Hex[i]))
            continue;
        std::string Error = "the character at position " + std::to_string(i + 1)
            + " is not an upper-case hexadecimal digit";
        if (Hex[i] >= 'a' && Hex[i] <= 'f')
            Error += " (lower-case digits are not accepted)";
        return Error;
    }
    if (Hex.size() % 2 != 0)
        return "odd length: " + std::to_string(Hex.size())
            + " hexadecimal digits, but every byte takes two";
    if (Hex.size() > MaxIdentityLength)
        return "too long: " + std::to_string(Hex.size())
            + " hexadecimal digits, but an identity has at most " + std::to_string(MaxIdentityLength);
    return std::string();
}

// The drive list from Start to the end of Plain. Every serial is closed by
// the entry end, but a serial may itself hold that byte, so the list is read
// as pieces between entry ends that are grouped into at most MaxDriveEntries
// entries of at most MaxSerialLength bytes. Exactly one such grouping must
// exist.
std::string ParseDriveList(const std::string& Plain, std::string::size_type Start,
                           std::vector<std::string>& Serials)
{
    typedef std::pair<std::string::size_type, std::string::size_type> Piece; // start, length
    std::vector<Piece> Pieces;
    std::string::size_type PieceStart = Start;
    // Packing as many pieces into each entry as fit reaches farther into the
    // list than any other grouping, so the first byte this packing cannot
    // place in the entries allowed is the first byte that no grouping can
    // hold, and the byte that the error names. EntryStart is where the entry
    // being packed starts, Packed the number of entries before it.
    std::string::size_type EntryStart = Start;
    std::string::size_type Packed = 0;
    for (std::string::size_type i = Start; i < Plain.size(); ++i) {
        if (Plain[i] == '\0')
            return ByteDoesNotFit(i, "drive list");
        if (i - EntryStart == MaxSerialLength && Plain[i] != EntryEnd) {
            // A byte past the longest serial: the entry ends at the last
            // entry end before it.
            if (PieceStart == EntryStart)
                return ByteDoesNotFit(i, "drive list"); // no serial is that long
            EntryStart = PieceStart;
            ++Packed;
        }
        if (Packed == MaxDriveEntries)
            return ByteDoesNotFit(i, "drive list"); // one entry too many
        if (Plain[i] == EntryEnd) {
            Pieces.push_back(Piece(PieceStart, i - PieceStart));
            PieceStart = i + 1;
            if (i - EntryStart == MaxSerialLength) {
                EntryStart = i + 1;
                ++Packed;
            }
        }
    }
    if (PieceStart < Plain.size())
        return Truncated(Plain, "drive list");

    // Ways[i][e]: groupings of the pieces from i on when e entries are
    // already taken, counted up to 2 (enough to tell one from several).
    const std::string::size_type Count = Pieces.size();
    std::vector<std::array<int, MaxDriveEntries + 1>> Ways(Count + 1);
    Ways[Count].fill(1);
    for (std::string::size_type i = Count; i-- > 0;) {
        for (std::string::size_type e = 0; e <= MaxDriveEntries; ++e) {
            int Total = 0;
            std::string::size_type Length = 0;
            for (std::string::size_type j = i; e < MaxDriveEntries && j < Count; ++j) {
                Length += Pieces[j].second + (j == i ? 0 : 1);
                if (Length > MaxSerialLength)
                    break;
                Total += Ways[j + 1][e + 1];
            }
            Ways[i][e] = Total < 2 ? Total : 2;
        }
    }
    // The packing above is one grouping, so Ways[0][0] is at least 1.
    if (Ways[0][0] > 1)
        return "ambiguous drive list: its entries can be split at \";\" in more than one way"
               " (a serial holds \";\")";

    for (std::string::size_type i = 0, e = 0; i < Count; ++e) {
        std::string::size_type Length = 0;
        for (std::string::size_type j = i;; ++j) {
            Length += Pieces[j].second + (j == i ? 0 : 1);
            if (Length <= MaxSerialLength && Ways[j + 1][e + 1] != 0) {
                Serials.push_back(Plain.substr(Pieces[i].first, Length));
                i = j + 1;
                break;
            }
        }
    }
    return std::string();
}

std::string ParseParts(const std::string& Plain, IdentityRecord& Record)
{
    const std::string::size_type Size = Plain.size();
    if (Plain.compare(0, MacHeadingLength, MacHeading) != 0) {
        if (Size < MacHeadingLength && Plain == std::string(MacHeading, Size))
            return Truncated(Plain, "MAC list");
        return "does not decode to an identity record: wrong key?";
    }

    std::string::size_type Pos = MacHeadingLength;
    for (;;) {
        if (Pos == Size)
            return Truncated(Plain, "MAC list");
        if (Plain[Pos] == DriveHeading[0])
            break;
        if (Record.Macs.size() == MaxMacEntries)
            return ByteDoesNotFit(Pos, "MAC list");
        for (std::string::size_type k = 0; k <= MacDigits; ++k) {
            if (Pos + k == Size)
                return Truncated(Plain, "MAC list");
            if (k < MacDigits ? !IsHexDigit(Plain[Pos + k]) : Plain[Pos + k] != EntryEnd)
                return ByteDoesNotFit(Pos + k, "MAC list");
        }
        Record.Macs.push_back(FormatMac(Plain.substr(Pos, MacDigits)));
        Pos += MacDigits + 1;
    }

    for (std::string::size_type k = 0; k < DriveHeadingLength; ++k, ++Pos) {
        if (Pos == Size)
            return Truncated(Plain, "drive list");
        if (Plain[Pos] != DriveHeading[k])
            return ByteDoesNotFit(Pos, "drive list");
    }
    return ParseDriveList(Plain, Pos, Record.Serials);
}

}

std::string CheckKey(const std::string& Key)
{
    if (Key.size() != KeyLength || !std::regex_match(Key, std::regex(KeyPattern)))
        return std::string("bad key: a key is ") + KeyForm;
    return std::string();
}

std::string ParseRecord(const std::string& Plain, IdentityRecord& Record)
{
    Record = IdentityRecord();
    std::string Error = ParseParts(Plain, Record);
    if (Error.empty())
        Record.Plain = Plain;
    else
        Record = IdentityRecord();
    return Error;
}

std::string DecodeIdentity(const std::string& Hex, const std::string& Key, IdentityRecord& Record)
{
    Record = IdentityRecord();
    std::string Error = CheckKey(Key);
    if (Error.empty())
        Error = CheckHex(Hex);
    if (!Error.empty())
        return Error;
    return ParseRecord(DecodeKey(DecodeFromHex(Hex), Key), Record);
}

}
