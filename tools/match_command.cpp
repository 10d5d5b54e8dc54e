// `hwid match`: two identities, or two machine identities, compared part
// by part, and the verdict of the chosen policy in the exit status.
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "identity_match.h"
#include "identity_parser.h"
#include "output.h"
#include "record_match.h"
#include "record_parser.h"

namespace hwid {

namespace {

const char MatchUsage[] =
    "Usage: hwid match A B [--require POLICY] [--key KEY]\n"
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
    "Two machine identities (texts that start with \"hwid\") are compared by the\n"
    "hashes of their parts, kind by kind: network addresses, disk serials and the\n"
    "machine id. They need no key, and take two further policies:\n"
    "\n"
    "  --require two   at least two parts of A are in B\n"
    "  --require K     at least K parts of A are in B (K from 1 up)\n"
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

// What the machine identity's policy asks of A's parts.
std::string Requirement(const IdentityPolicy& Policy)
{
    switch (Policy.Kind) {
    case IdentityPolicy::AtLeast:
        return "needs at least " + std::to_string(Policy.Count);
    case IdentityPolicy::Most:
        return "needs more than half";
    case IdentityPolicy::All:
        return "needs every one";
    }
    return std::string();
}

int MatchMachineIdentities(const std::string (&Texts)[2], const std::string& PolicyName)
{
    IdentityPolicy Policy;
    std::string Error = ParseIdentityPolicy(PolicyName, Policy);
    if (!Error.empty())
        return ReportBadInput("match", "--require: " + Error + ", not " + QuoteInput(PolicyName));
    MachineIdentity Identities[2];
    for (int i = 0; i < 2; ++i) {
        Error = ParseMachineIdentity(Texts[i], Identities[i]);
        if (!Error.empty())
            return ReportBadInput("match", (i == 0 ? "A: " : "B: ") + Error);
    }

    const IdentityComparison Comparison = CompareIdentities(Identities[0], Identities[1], Policy);
    const struct {
        const std::vector<std::string>* Parts;
        const char* Where;
    } Groups[] = { { Comparison.Equal, "in both" }, { Comparison.Missing, "missing from B" },
                   { Comparison.Added, "added in B" } };
    for (const auto& Group : Groups)
        for (std::size_t k = 0; k < identity_format::KindCount; ++k)
            for (const std::string& Hash : Group.Parts[k])
                std::cout << identity_format::KindNames[k] << ' ' << Hash << "  " << Group.Where << '\n';
    for (std::size_t k = 0; k < identity_format::KindCount; ++k)
        std::cout << identity_format::KindNames[k] << ": " << Comparison.Equal[k].size() << " in both, "
                  << Comparison.Missing[k].size() << " missing from B, " << Comparison.Added[k].size()
                  << " added in B\n";
    std::cout << (Comparison.Matches ? "match: " : "no match: ") << Comparison.Found << " of "
              << Comparison.PartsOfA << " parts of A are in B; --require " << PolicyName << ' '
              << Requirement(Policy) << '\n';
    return Comparison.Matches ? ExitSuccess : ExitNoMatch;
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

    std::string Texts[2];
    for (int i = 0; i < 2; ++i) {
        const std::string Error = ReadIdentityText(Line.Operands[i], Texts[i]);
        if (!Error.empty())
            return ReportBadInput("match", (i == 0 ? "A: " : "B: ") + Error);
    }
    const std::map<std::string, std::string>::const_iterator Require = Line.Values.find("--require");
    const bool MachineIdentities[2] = { IsMachineIdentityText(Texts[0]), IsMachineIdentityText(Texts[1]) };
    if (MachineIdentities[0] != MachineIdentities[1])
        return ReportBadInput("match", std::string(MachineIdentities[0] ? "A" : "B")
                              + " is a machine identity and the other an identity record:"
                              " only identities of one form can be compared");
    if (MachineIdentities[0])
        return MatchMachineIdentities(Texts, Require != Line.Values.end() ? Require->second : "most");

    MatchPolicy Policy = MatchPolicy::Most;
    if (Require != Line.Values.end() && !ParseMatchPolicy(Require->second, Policy))
        return ReportBadInput("match", "--require takes any, most or all, not "
                              + QuoteInput(Require->second));

    const std::string Key = SelectKey(Line);
    IdentityRecord Records[2];
    for (int i = 0; i < 2; ++i) {
        const std::string Error = DecodeIdentity(Texts[i], Key, Records[i]);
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
