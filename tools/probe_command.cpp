// `hwid probe`: which of the identity's interfaces and drive nodes answer,
// why the others do not, how long the answers are likely to last, what
// this machine has under other names, and which parts the machine identity
// takes or leaves out.
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "probe_printers.h"
#include "probe_report.h"

namespace hwid {

namespace {

const char ProbeUsage[] =
    "Usage: hwid probe [--json]\n"
    "\n"
    "Asks each interface (eth0, eth1, wlan0, wlan1) and each drive node\n"
    "(/dev/hda to /dev/hdd, /dev/sda, /dev/sdb) that the identity reads, as the\n"
    "identity does, and tells whether it answered and, if not, why. Then lists\n"
    "the interfaces of this network namespace and the disks of this machine that\n"
    "the identity does not consider, says what each answer is and how long it\n"
    "is likely to last (from sysfs), and whether this machine is a container or\n"
    "a virtual machine. Last, lists every part that the machine identity\n"
    "considers (network interfaces, disks, the machine id) and says whether it\n"
    "takes it and, if not, why. Only reads; changes nothing.\n"
    "\n"
    "  --json     print the same as JSON\n";

}

int RunProbe(const std::vector<std::string>& Args)
{
    CommandLine Line;
    int Status;
    if (!StartCommand("probe", ProbeUsage, Args, { "--json" }, {}, Line, Status))
        return Status;
    if (!Line.Operands.empty())
        return ReportBadInput("probe", "takes no operands (see 'hwid probe --help')");

    const ProbeReport Report = CollectProbeReport();
    if (Line.Flags.count("--json") != 0)
        PrintProbeJson(std::cout, Report);
    else
        PrintProbeText(std::cout, Report);
    return ExitSuccess;
}

}
