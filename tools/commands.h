// The commands of the hwid tool. Each takes the arguments after its name,
// writes its result to standard output and returns the exit status; bad
// input is reported on standard error as one line, "hwid COMMAND: reason".
#ifndef HWID_TOOLS_COMMANDS_H
#define HWID_TOOLS_COMMANDS_H

#include <string>
#include <vector>

namespace hwid {

const int ExitSuccess = 0;   // match: the identities match
const int ExitNoMatch = 1;
const int ExitBadInput = 2;  // bad input or usage
const int ExitFailure = 3;   // the output could not be written, no memory

int RunShow(const std::vector<std::string>& Args);
int RunDecode(const std::vector<std::string>& Args);
int RunMatch(const std::vector<std::string>& Args);
int RunProbe(const std::vector<std::string>& Args);

// Prints "hwid Command: Reason" on standard error; returns ExitBadInput.
int ReportBadInput(const std::string& Command, const std::string& Reason);

}

#endif
