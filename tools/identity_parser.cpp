// The machine identity's decoder. Its messages are those of the Java
// decoder, MachineIdentity, word for word (the shared vectors check both).
#include "identity_parser.h"

#include <cstring>

namespace hwid {

namespace {

using namespace identity_format;

// The value of a base32 character, or -1.
int Base32Value(char c)
{
    const char* Found = c == '\0' ? nullptr : std::strchr(Base32Alphabet, c);
    return Found == nullptr ? -1 : static_cast<int>(Found - Base32Alphabet);
}

std::string At(std::size_t Position)
{
    return "character " + std::to_string(Position + 1);
}

std::string PartName(std::size_t Number, int Kind)
{
    std::string Label = "part " + std::to_string(Number);
    if (Kind >= 0)
        Label += std::string(" (") + KindNames[Kind] + ")";
    return Label;
}

int KindOf(char Letter)
{
    for (std::size_t k = 0; k < KindCount; ++k)
        if (KindLetters[k] == Letter)
            return static_cast<int>(k);
    return -1;
}

// The kind letters as "n, d or m" (Last " or ") or "n, d, m" (Last ", ").
std::string KindList(const char* Last)
{
    std::string List;
    for (std::size_t k = 0; k < KindCount; ++k)
        List += std::string(k == 0 ? "" : k + 1 == KindCount ? Last : ", ") + KindLetters[k];
    return List;
}

std::string CheckPrefix(const std::string& Text)
{
    if (Text.empty())
        return std::string("empty input: a machine identity starts with \"") + Prefix + "\"";
    if (Text.compare(0, PrefixLength, Prefix) == 0
        && (Text.size() == PrefixLength || Text[PrefixLength] == PartSeparator))
        return std::string();
    // The form's name and a number other than this one's: a version of
    // the form that this decoder does not read.
    std::size_t End = NameLength;
    while (End < Text.size() && Text[End] >= '0' && Text[End] <= '9')
        ++End;
    if (Text.compare(0, NameLength, Name) == 0 && End > NameLength
        && (End == Text.size() || Text[End] == PartSeparator))
        return "version " + Text.substr(NameLength, End - NameLength)
            + " of the machine identity is not known here: this decoder reads version "
            + Version;
    return std::string("not a machine identity: it does not start with \"") + Prefix + "\"";
}

std::string ParseParts(const std::string& Text, MachineIdentity& Identity)
{
    // The bits of the last character that the hash does not fill.
    const unsigned UnusedBits = 5 * HashCharacters - 8 * HashBytes;
    std::size_t Pos = PrefixLength;
    int LastKind = 0;
    for (std::size_t Number = 1; Pos < Text.size(); ++Number) {
        // Text[Pos] is the part separator: the prefix and every hash are
        // checked to be followed by one or by the end.
        const std::size_t Start = Pos + 1;
        if (Start == Text.size())
            return PartName(Number, -1) + ": the text ends after its separator";
        const int Kind = KindOf(Text[Start]);
        if (Kind < 0)
            return PartName(Number, -1) + ": " + At(Start) + " is not a kind of part (" + KindList(" or ") + ")";
        if (Start + 1 == Text.size() || Text[Start + 1] != KindSeparator)
            return PartName(Number, Kind) + ": " + At(Start + 1) + " is not the \""
                + KindSeparator + "\" after the kind";
        const std::size_t HashStart = Start + 2;
        std::size_t End = HashStart;
        while (End < Text.size() && Text[End] != PartSeparator) {
            if (Base32Value(Text[End]) < 0) {
                std::string Error = PartName(Number, Kind) + ": " + At(End) + " is not a base32 digit (a-z, 2-7)";
                const char c = Text[End];
                if (c >= 'A' && c <= 'Z' && Base32Value(static_cast<char>(c - 'A' + 'a')) >= 0)
                    Error += ": upper case is not accepted";
                return Error;
            }
            ++End;
        }
        if (End - HashStart != HashCharacters)
            return PartName(Number, Kind) + ": its hash has " + std::to_string(End - HashStart)
                + " characters, but a hash has " + std::to_string(HashCharacters);
        if (Base32Value(Text[End - 1]) % (1 << UnusedBits) != 0)
            return PartName(Number, Kind) + ": the last character of its hash sets bits beyond the "
                + std::to_string(8 * HashBytes) + " of the hash";

        if (Kind < LastKind)
            return PartName(Number, Kind) + " comes after a " + KindNames[LastKind]
                + ": the kinds go in the order " + KindList(", ");
        std::vector<std::string>& Parts = Identity.Parts[Kind];
        const std::string Hash = Text.substr(HashStart, HashCharacters);
        if (!Parts.empty() && Hash == Parts.back())
            return PartName(Number, Kind) + " repeats the part before it";
        if (!Parts.empty() && Hash < Parts.back())
            return PartName(Number, Kind) + " sorts before the part before it: the parts of a kind"
                " go in ascending order";
        if (Parts.size() == KindMaxParts[Kind])
            return PartName(Number, Kind) + ": too many of this kind, an identity holds at most "
                + std::to_string(KindMaxParts[Kind]);
        Parts.push_back(Hash);
        LastKind = Kind;
        Pos = End;
    }
    return std::string();
}

}

bool IsMachineIdentityText(const std::string& Text)
{
    return Text.compare(0, NameLength, Name) == 0;
}

std::string ParseMachineIdentity(const std::string& Text, MachineIdentity& Identity)
{
    Identity = MachineIdentity();
    if (Text.size() > MaxTextLength)
        return "too long: " + std::to_string(Text.size())
            + " characters, but a machine identity has at most " + std::to_string(MaxTextLength);
    std::string Error = CheckPrefix(Text);
    if (Error.empty())
        Error = ParseParts(Text, Identity);
    if (Error.empty())
        Identity.Text = Text;
    else
        Identity = MachineIdentity();
    return Error;
}

}
