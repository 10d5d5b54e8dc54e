// `hwid show`: this machine's identity, built and scrambled by the same
// code as getCryptedHid(), so the two cannot differ.
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "hwid.h"
#include "hwid_scramble_key.h"
#include "identity_record.h"
#include "output.h"
#include "record_parser.h"

namespace hwid {

namespace {

const char ShowUsage[] =
    "Usage: hwid show [--record | --json]\n"
    "\n"
    "Prints this machine's identity exactly as getCryptedHid() returns it: the\n"
    "identity record scrambled with the key this tool was built with, in\n"
    "upper-case hexadecimal.\n"
    "\n"
    "  --record   print the plain record and its parts instead\n"
    "  --json     print the identity, the record and its parts as JSON\n";

}

int RunShow(const std::vector<std::string>& Args)
{
    CommandLine Line;
    int Status;
    if (!StartCommand("show", ShowUsage, Args, { "--record", "--json" }, {}, Line, Status))
        return Status;
    if (!Line.Operands.empty())
        return ReportBadInput("show", "takes no operands (see 'hwid show --help')");
    const bool AsJson = Line.Flags.count("--json") != 0;
    const bool Plain = Line.Flags.count("--record") != 0;
    if (AsJson && Plain)
        return ReportBadInput("show", "--record and --json exclude each other");

    const Kestrin::AnsiString Record = BuildIdentityRecord();
    const Kestrin::AnsiString Identity = EncodeToHex(EncodeKey(Record, HWID_SCRAMBLE_KEY));
    if (!AsJson && !Plain) {
        std::cout << Identity << '\n';
        return ExitSuccess;
    }

    IdentityRecord Parts;
    const std::string PartsError = ParseRecord(Record, Parts);
    if (AsJson) {
        JsonWriter Json;
        Json.BeginObject().Key("identity").String(Identity);
        if (PartsError.empty())
            WriteRecordMembers(Json, Parts);
        else
            Json.Key("length").Number(Record.size()).Key("record").String(Record)
                .Key("error").String(PartsError);
        std::cout << Json.EndObject().Text() << '\n';
    } else if (PartsError.empty()) {
        PrintRecordText(std::cout, Parts);
    } else {
        std::cout << "record: " << Record.size() << " bytes " << Quote(Record) << '\n'
                  << "parts: " << PartsError << '\n';
    }
    return ExitSuccess;
}

}
