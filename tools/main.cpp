// hwid: the vendor's side of libhwid's machine identity. Shows this
// machine's identity, decodes and compares identities, and explains which
// interfaces and drives answer.
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "commands.h"

namespace {

const char Usage[] =
    "Usage: hwid COMMAND [OPTIONS]\n"
    "       hwid --help | --version\n"
    "\n"
    "Shows, decodes and compares the machine identities of libhwid, the text that\n"
    "org.hwid.hid.HidUtil.getCryptedHid() returns.\n"
    "\n"
    "Commands:\n"
    "  show     print this machine's identity\n"
    "  decode   decode an identity into its MAC addresses and drive serials\n"
    "  match    compare two identities part by part\n"
    "  probe    tell why each interface and drive node does or does not answer\n"
    "\n"
    "Run 'hwid COMMAND --help' for the options of a command.\n"
    "\n"
    "Exit status: 0 success (for match: the identities match), 1 no match,\n"
    "2 bad input or usage, 3 failure (the output could not be written, no memory).\n";

int Dispatch(const std::vector<std::string>& Args)
{
    if (Args.empty()) {
        std::cerr << "hwid: no command given (see 'hwid --help')\n";
        return hwid::ExitBadInput;
    }
    const std::string& Command = Args[0];
    const std::vector<std::string> Rest(Args.begin() + 1, Args.end());
    if (Command == "--help" || Command == "-h" || Command == "help") {
        std::cout << Usage;
        return hwid::ExitSuccess;
    }
    if (Command == "--version") {
        std::cout << "hwid " HWID_VERSION "\n";
        return hwid::ExitSuccess;
    }
    if (Command == "show")
        return hwid::RunShow(Rest);
    if (Command == "decode")
        return hwid::RunDecode(Rest);
    if (Command == "match")
        return hwid::RunMatch(Rest);
    if (Command == "probe")
        return hwid::RunProbe(Rest);
    std::cerr << "hwid: unknown command; the commands are show, decode, match and probe"
                 " (see 'hwid --help')\n";
    return hwid::ExitBadInput;
}

}

int main(int argc, char** argv)
{
    // Output to a pipe whose reader has gone must end in exit status 3 like
    // any output that cannot be written, not in death by SIGPIPE; with the
    // signal ignored, the write fails with EPIPE and the stream goes bad.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const int Status = Dispatch(std::vector<std::string>(argv + 1, argv + argc));
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "hwid: cannot write the output\n";
            return hwid::ExitFailure;
        }
        return Status;
    } catch (const std::bad_alloc&) {
        std::cerr << "hwid: out of memory\n";
    } catch (const std::exception& Error) {
        std::cerr << "hwid: " << Error.what() << '\n';
    }
    return hwid::ExitFailure;
}
