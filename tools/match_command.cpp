// `hwid match`: two identities compared part by part, and the verdict of
// the chosen policy in the exit status.
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "output.h"
#include "record_match.h"
#include "record_parser.h"

namespace hwid {

namespace {

const char MatchUsage[] =
    "Usage: hwid match A B [--require any|most|all] [--key KEY]\n"
    "\n"
    "Compares identity A (for example the one on file) with identity B (the one\n"
    "a machine sends now) part by part: MAC addresses and drive serials, each as\n"
    "a set. Prints the parts in both, the parts of A missing from B and the\n"
    "parts new in B, then decides. One of A and B may be -, standard input.\n"
    "\n"
    "  --require any   at least one part of A is in B\n"
    "  --require most  more than half of A's parts are in B (the default)\n"
    "  --require all   every part of A is in B\n"
    "  --key KEY       the scramble key of both; default $HWID_KEY, else the key\n"
    "                  this tool was built with\n"
    "\n"
    "An identity without any part matches nothing.\n"
    "Exit status: 0 match, 1 no match, 2 bad input.\n";

// The policy's name and what it asks of A's parts.
const char* Requirement(MatchPolicy Policy)
{
    switch (Policy) {
    case MatchPolicy::Any:
        return "any needs at least one";
    case MatchPolicy::Most:
        return "most needs more than half";
    case MatchPolicy::All:
        return "all needs every one";
    }
    return "";
}

void PrintParts(const PartList& Parts, const char* Where)
{
    for (const std::string& Mac : Parts.Macs)
        std::cout << "MAC " << Mac << "  " << Where << '\n';
    for (const std::string& Serial : Parts.Serials)
        std::cout << "HDD " << Quote(Serial) << "  " << Where << '\n';
}

}

int RunMatch(const std::vector<std::string>& Args)
{
    CommandLine Line;
    int Status;
    if (!StartCommand("match", MatchUsage, Args, {}, { "--key", "--require" }, Line, Status))
        return Status;
    if (Line.Operands.size() != 2)
        return ReportBadInput("match", "needs two identities, A and B, got "
                              + std::to_string(Line.Operands.size()));
    if (Line.Operands[0] == "-" && Line.Operands[1] == "-")
        return ReportBadInput("match", "only one of A and B can come from standard input");

    MatchPolicy Policy = MatchPolicy::Most;
    const std::map<std::string, std::string>::const_iterator Require = Line.Values.find("--require");
    if (Require != Line.Values.end() && !ParseMatchPolicy(Require->second, Policy))
        return ReportBadInput("match", "--require takes any, most or all, not "
                              + QuoteInput(Require->second));

    const std::string Key = SelectKey(Line);
    IdentityRecord Records[2];
    for (int i = 0; i < 2; ++i) {
        std::string Hex;
        std::string Error = ReadIdentityText(Line.Operands[i], Hex);
        if (Error.empty())
            Error = DecodeIdentity(Hex, Key, Records[i]);
        if (!Error.empty())
            return ReportBadInput("match", (i == 0 ? "A: " : "B: ") + Error);
    }

    const RecordComparison Comparison = CompareRecords(Records[0], Records[1], Policy);
    PrintParts(Comparison.Common, "in both");
    PrintParts(Comparison.Missing, "missing from B");
    PrintParts(Comparison.New, "new in B");
    std::cout << (Comparison.Matches ? "match: " : "no match: ") << Comparison.Found << " of "
              << Comparison.PartsOfA << " parts of A are in B; --require " << Requirement(Policy)
              << '\n';
    return Comparison.Matches ? ExitSuccess : ExitNoMatch;
}

}
