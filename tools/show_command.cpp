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
    const bool Json = Line.Flags.count("--json") != 0;
    const bool Plain = Line.Flags.count("--record") != 0;
    if (Json && Plain)
        return ReportBadInput("show", "--record and --json exclude each other");

    const Kestrin::AnsiString Record = BuildIdentityRecord();
    const Kestrin::AnsiString Identity = EncodeToHex(EncodeKey(Record, HWID_SCRAMBLE_KEY));
    if (!Json && !Plain) {
        std::cout << Identity << '\n';
        return ExitSuccess;
    }

    IdentityRecord Parts;
    const std::string PartsError = ParseRecord(Record, Parts);
    if (Json) {
        std::cout << "{\"identity\":" << JsonString(Identity) << ',';
        if (PartsError.empty())
            std::cout << RecordJsonMembers(Parts);
        else
            std::cout << "\"length\":" << Record.size() << ",\"record\":" << JsonString(Record)
                      << ",\"error\":" << JsonString(PartsError);
        std::cout << "}\n";
    } else if (PartsError.empty()) {
        PrintRecordText(std::cout, Parts);
    } else {
        std::cout << "record: " << Record.size() << " bytes " << Quote(Record) << '\n'
                  << "parts: " << PartsError << '\n';
    }
    return ExitSuccess;
}

}
