// Composes the machine identity that a VM guest must give, from the raw
// values the test chose (the MACs and serials given to qemu, the machine id
// written), with the library's own composition. What the guest's readers
// find is then compared with this text, so that a part taken or left out
// wrongly shows as a difference.
//
//   hwid-vm-expected-identity KEY PART...
//
// Each PART is n:ADDRESS (a network address, 12 hexadecimal digits with or
// without colons), d:SERIAL (a disk serial as its reader gives it) or
// m:MACHINE_ID. Prints the identity's text.
#include <cstdio>
#include <string>
#include <vector>

#include "machine_identity.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseAddress(const std::string& Text, std::string& Bytes)
{
    std::string Digits;
    for (char c : Text) {
        if (c == ':')
            continue;
        if (HexDigit(c) < 0)
            return false;
        Digits += c;
    }
    if (Digits.size() != 12)
        return false;
    Bytes.clear();
    for (std::size_t i = 0; i < Digits.size(); i += 2)
        Bytes += static_cast<char>(HexDigit(Digits[i]) * 16 + HexDigit(Digits[i + 1]));
    return true;
}

bool ParsePart(const std::string& Argument, hwid::RawPart& Part)
{
    if (Argument.size() < 3 || Argument[1] != ':')
        return false;
    Part.Value = Argument.substr(2);
    switch (Argument[0]) {
    case 'n':
        Part.Kind = hwid::PartKind::NetworkAddress;
        return ParseAddress(Argument.substr(2), Part.Value);
    case 'd':
        Part.Kind = hwid::PartKind::DiskSerial;
        return true;
    case 'm':
        Part.Kind = hwid::PartKind::MachineId;
        return true;
    default:
        return false;
    }
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s KEY [n:ADDRESS | d:SERIAL | m:MACHINE_ID]...\n", argv[0]);
        return 2;
    }
    std::vector<hwid::RawPart> Parts;
    for (int i = 2; i < argc; ++i) {
        hwid::RawPart Part;
        if (!ParsePart(argv[i], Part)) {
            std::fprintf(stderr, "%s: not a part: \"%s\" (n:ADDRESS, d:SERIAL or m:MACHINE_ID)\n", argv[0], argv[i]);
            return 2;
        }
        Parts.push_back(Part);
    }
    std::string Text;
    const std::string Error = hwid::ComposeMachineIdentity(Parts, argv[1], Text);
    if (!Error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], Error.c_str());
        return 2;
    }
    std::printf("%s\n", Text.c_str());
    return 0;
}
