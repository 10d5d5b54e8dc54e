// Options, identity operands, key selection and the one-line error report
// shared by the hwid commands.
#include "command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "commands.h"
#include "hwid_scramble_key.h"
#include "output.h"
#include "record_format.h"

namespace hwid {

std::string ParseCommandLine(const std::vector<std::string>& Args,
                             const std::set<std::string>& FlagNames,
                             const std::set<std::string>& ValueNames, CommandLine& Line)
{
    bool OptionsEnded = false;
    for (std::vector<std::string>::size_type i = 0; i < Args.size(); ++i) {
        const std::string& Arg = Args[i];
        if (OptionsEnded || Arg == "-" || Arg.empty() || Arg[0] != '-') {
            Line.Operands.push_back(Arg);
            continue;
        }
        if (Arg == "--") {
            OptionsEnded = true;
            continue;
        }
        const std::string::size_type Equals = Arg.find('=');
        const std::string Name = Arg.substr(0, Equals);
        if (ValueNames.count(Name) != 0) {
            if (Equals != std::string::npos) {
                Line.Values[Name] = Arg.substr(Equals + 1);
            } else if (i + 1 < Args.size()) {
                Line.Values[Name] = Args[++i];
            } else {
                return "option " + Name + " needs a value";
            }
        } else if (FlagNames.count(Arg) != 0) {
            Line.Flags.insert(Arg);
        } else {
            return "unknown option " + QuoteInput(Arg);
        }
    }
    return std::string();
}

std::string ReadIdentityText(const std::string& Operand, std::string& Hex)
{
    Hex.clear();
    if (Operand != "-") {
        Hex = Operand;
    } else {
        char Buffer[1024];
        while (Hex.size() <= MaxInputBytes) {
            const ssize_t Count = read(STDIN_FILENO, Buffer, sizeof Buffer);
            if (Count == 0)
                break;
            if (Count < 0) {
                if (errno == EINTR)
                    continue;
                return std::string("cannot read standard input: ") + strerror(errno);
            }
            Hex.append(Buffer, static_cast<std::string::size_type>(Count));
        }
        if (Hex.size() > MaxInputBytes)
            return "too long: more than " + std::to_string(MaxInputBytes)
                + " bytes of input, but an identity has at most "
                + std::to_string(MaxIdentityLength) + " hexadecimal digits";
    }
    const std::string::size_type End = Hex.find_last_not_of(" \t\r\n");
    Hex.erase(End == std::string::npos ? 0 : End + 1);
    return std::string();
}

std::string SelectKey(const CommandLine& Line)
{
    const std::map<std::string, std::string>::const_iterator Option = Line.Values.find("--key");
    if (Option != Line.Values.end())
        return Option->second;
    const char* Environment = getenv("HWID_KEY");
    if (Environment != nullptr && *Environment != '\0')
        return Environment;
    return HWID_SCRAMBLE_KEY;
}

bool StartCommand(const std::string& Command, const char* Usage, const std::vector<std::string>& Args,
                  std::set<std::string> FlagNames, const std::set<std::string>& ValueNames,
                  CommandLine& Line, int& Status)
{
    FlagNames.insert("--help");
    const std::string Error = ParseCommandLine(Args, FlagNames, ValueNames, Line);
    if (!Error.empty()) {
        Status = ReportBadInput(Command, Error + " (see 'hwid " + Command + " --help')");
        return false;
    }
    if (Line.Flags.count("--help") != 0) {
        std::cout << Usage;
        Status = ExitSuccess;
        return false;
    }
    return true;
}

int ReportBadInput(const std::string& Command, const std::string& Reason)
{
    std::cerr << "hwid " << Command << ": " << Reason << '\n';
    return ExitBadInput;
}

}
