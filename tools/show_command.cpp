// `hwid show`: this machine's identity, built and scrambled by the same
// code as getCryptedHid(), so the two cannot differ; or its machine
// identity, from the library's own hwid_machine_identity().
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

#include "command_line.h"
#include "commands.h"
#include "hwid.h"
#include "hwid_scramble_key.h"
#include "identity_format.h"
#include "identity_parser.h"
#include "identity_record.h"
#include "output.h"
#include "record_parser.h"

namespace hwid {

namespace {

const char ShowUsage[] =
    "Usage: hwid show [--record | --json | --machine-identity [--json]]\n"
    "\n"
    "Prints this machine's identity exactly as getCryptedHid() returns it: the\n"
    "identity record scrambled with the key this tool was built with, in\n"
    "upper-case hexadecimal.\n"
    "\n"
    "  --record            print the plain record and its parts instead\n"
    "  --json              print the identity, the record and its parts as JSON\n"
    "  --machine-identity  print this machine's machine identity instead, as\n"
    "                      HidUtil.getMachineIdentity() returns it, under the\n"
    "                      application key in $HWID_APPLICATION_KEY, else the one\n"
    "                      the library was built with; for now it reads the\n"
    "                      machine id of /etc/machine-id only\n";

int ShowMachineIdentity(bool AsJson)
{
    const char* Key = getenv("HWID_APPLICATION_KEY");
    const bool Given = Key != nullptr && *Key != '\0';
    const std::size_t KeyLength = Given ? strlen(Key) : 0;
    char* Text = hwid_machine_identity(Given ? reinterpret_cast<const unsigned char*>(Key) : nullptr, KeyLength);
    if (Text == nullptr) {
        if (errno == ENOKEY)
            return ReportBadInput("show", "no application key: set HWID_APPLICATION_KEY, or use a library built with one");
        if (errno == EINVAL)
            return ReportBadInput("show", "bad application key in HWID_APPLICATION_KEY: " + std::to_string(KeyLength)
                                  + " bytes, but a key has " + std::to_string(identity_format::MinKeyBytes) + " to "
                                  + std::to_string(identity_format::MaxKeyBytes));
        throw std::bad_alloc();
    }
    const std::string Identity(Text);
    free(Text);
    if (!AsJson) {
        std::cout << Identity << '\n';
        return ExitSuccess;
    }
    MachineIdentity Parts;
    const std::string Error = ParseMachineIdentity(Identity, Parts);
    if (!Error.empty())
        throw std::logic_error("the library's machine identity does not decode: " + Error);
    JsonWriter Json;
    Json.BeginObject();
    WriteMachineIdentityMembers(Json, Parts);
    std::cout << Json.EndObject().Text() << '\n';
    return ExitSuccess;
}

}

int RunShow(const std::vector<std::string>& Args)
{
    CommandLine Line;
    int Status;
    if (!StartCommand("show", ShowUsage, Args, { "--record", "--json", "--machine-identity" }, {}, Line, Status))
        return Status;
    if (!Line.Operands.empty())
        return ReportBadInput("show", "takes no operands (see 'hwid show --help')");
    const bool AsJson = Line.Flags.count("--json") != 0;
    const bool Plain = Line.Flags.count("--record") != 0;
    if (AsJson && Plain)
        return ReportBadInput("show", "--record and --json exclude each other");
    if (Line.Flags.count("--machine-identity") != 0) {
        if (Plain)
            return ReportBadInput("show", "--record and --machine-identity exclude each other");
        return ShowMachineIdentity(AsJson);
    }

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
