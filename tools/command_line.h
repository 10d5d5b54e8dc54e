// Command-line plumbing shared by the hwid commands: options, the identity
// operands (text or standard input) and the choice of scramble key.
#ifndef HWID_TOOLS_COMMAND_LINE_H
#define HWID_TOOLS_COMMAND_LINE_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace hwid {

struct CommandLine {
    std::vector<std::string> Operands;
    std::set<std::string> Flags;                 // given flags, e.g. "--json"
    std::map<std::string, std::string> Values;   // valued options, last one wins
};

// Splits Args into operands, the command's Flags and its ValueOptions
// ("--key KEY" or "--key=KEY"); "--" ends the options and "-" is an
// operand. Returns an empty string on success, else the reason.
std::string ParseCommandLine(const std::vector<std::string>& Args,
                             const std::set<std::string>& FlagNames,
                             const std::set<std::string>& ValueNames, CommandLine& Line);

// Parses the arguments of Command: its flags and valued options besides
// --help, which every command takes and which prints Usage. Returns true
// when the command goes on with Line; otherwise Status is the exit status
// to return (success after --help, bad input after a one-line report).
bool StartCommand(const std::string& Command, const char* Usage, const std::vector<std::string>& Args,
                  std::set<std::string> FlagNames, const std::set<std::string>& ValueNames,
                  CommandLine& Line, int& Status);

// Most input accepted from standard input: far more than the longest
// identity, small enough that no input can exhaust memory or time.
const std::string::size_type MaxInputBytes = 4096;

// The identity text of an operand, or of standard input for "-", with
// trailing white space (a line end) removed. Returns an empty string on
// success, else the reason.
std::string ReadIdentityText(const std::string& Operand, std::string& Hex);

// The key from --key, else the environment variable HWID_KEY when set and
// not empty, else the key this tool was built with.
std::string SelectKey(const CommandLine& Line);

}

#endif
