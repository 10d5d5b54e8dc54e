// `hwid decode`: an identity's MAC addresses and drive serials, or a
// machine identity's parts by kind.
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "identity_parser.h"
#include "output.h"
#include "record_parser.h"

namespace hwid {

namespace {

const char DecodeUsage[] =
    "Usage: hwid decode [IDENTITY | -] [--key KEY] [--json]\n"
    "\n"
    "Decodes an identity, checks that it is a well-formed identity record and\n"
    "prints its parts: the MAC addresses as AA:BB:CC:DD:EE:FF and the drive\n"
    "serials in quotes, so that their spaces show. IDENTITY is the identity's\n"
    "hexadecimal text; without it, or with -, it is read from standard input.\n"
    "Trailing white space, such as a line end, is ignored.\n"
    "\n"
    "A machine identity (text that starts with \"hwid\") is checked against its\n"
    "form instead, and its parts' hashes are printed by kind: network addresses,\n"
    "disk serials and the machine id. It needs no key.\n"
    "\n"
    "  --key KEY  the scramble key; default $HWID_KEY, else the key this tool\n"
    "             was built with\n"
    "  --json     print the record and its parts as JSON\n";

int DecodeMachineIdentity(const std::string& Text, bool Json)
{
    MachineIdentity Identity;
    const std::string Error = ParseMachineIdentity(Text, Identity);
    if (!Error.empty())
        return ReportBadInput("decode", Error);
    if (Json) {
        JsonWriter Writer;
        Writer.BeginObject();
        WriteMachineIdentityMembers(Writer, Identity);
        std::cout << Writer.EndObject().Text() << '\n';
    } else {
        PrintMachineIdentityText(std::cout, Identity);
    }
    return ExitSuccess;
}

}

int RunDecode(const std::vector<std::string>& Args)
{
    CommandLine Line;
    int Status;
    if (!StartCommand("decode", DecodeUsage, Args, { "--json" }, { "--key" }, Line, Status))
        return Status;
    if (Line.Operands.size() > 1)
        return ReportBadInput("decode", "takes one identity, got "
                              + std::to_string(Line.Operands.size()) + " operands");

    std::string Hex;
    std::string Error = ReadIdentityText(Line.Operands.empty() ? "-" : Line.Operands[0], Hex);
    if (Error.empty() && IsMachineIdentityText(Hex))
        return DecodeMachineIdentity(Hex, Line.Flags.count("--json") != 0);
    IdentityRecord Record;
    if (Error.empty())
        Error = DecodeIdentity(Hex, SelectKey(Line), Record);
    if (!Error.empty())
        return ReportBadInput("decode", Error);

    if (Line.Flags.count("--json") != 0) {
        JsonWriter Json;
        Json.BeginObject();
        WriteRecordMembers(Json, Record);
        std::cout << Json.EndObject().Text() << '\n';
    } else {
        PrintRecordText(std::cout, Record);
    }
    return ExitSuccess;
}

}
