// `hwid probe`: which of the identity's interfaces and drive nodes answer,
// why the others do not, and what this machine has under other names.
#include <iomanip>
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "device_probe.h"
#include "output.h"

namespace hwid {

namespace {

const char ProbeUsage[] =
    "Usage: hwid probe [--json]\n"
    "\n"
    "Asks each interface (eth0, eth1, wlan0, wlan1) and each drive node\n"
    "(/dev/hda to /dev/hdd, /dev/sda, /dev/sdb) that the identity reads, as the\n"
    "identity does, and tells whether it answered and, if not, why. Then lists\n"
    "the interfaces of this network namespace and the disks of this machine that\n"
    "the identity does not consider. Only reads; changes nothing.\n"
    "\n"
    "  --json     print the same as JSON\n";

void PrintAnswers(const std::vector<ProbeAnswer>& Answers, bool Serials)
{
    for (const ProbeAnswer& Answer : Answers) {
        std::cout << "  " << std::left << std::setw(10) << Answer.Name;
        if (Answer.Answers) {
            std::cout << "answers  " << (Serials ? Quote(Answer.Value) : Answer.Value);
            if (!Answer.Reason.empty())
                std::cout << " (" << Answer.Reason << ')';
        } else {
            std::cout << "silent   " << Answer.Reason;
        }
        std::cout << '\n';
    }
}

std::string AnswersJson(const std::vector<ProbeAnswer>& Answers, const char* ValueName)
{
    std::string Json("[");
    for (std::vector<ProbeAnswer>::size_type i = 0; i < Answers.size(); ++i) {
        const ProbeAnswer& Answer = Answers[i];
        Json += (i == 0 ? "" : ",");
        Json += "{\"name\":" + JsonString(Answer.Name)
            + ",\"answers\":" + (Answer.Answers ? "true" : "false");
        if (Answer.Answers)
            Json += ",\"" + std::string(ValueName) + "\":" + JsonString(Answer.Value);
        if (!Answer.Reason.empty())
            Json += std::string(",\"") + (Answer.Answers ? "remark" : "reason") + "\":"
                + JsonString(Answer.Reason);
        Json += "}";
    }
    return Json + "]";
}

}

int RunProbe(const std::vector<std::string>& Args)
{
    CommandLine Line;
    int Status;
    if (!StartCommand("probe", ProbeUsage, Args, { "--json" }, {}, Line, Status))
        return Status;
    if (!Line.Operands.empty())
        return ReportBadInput("probe", "takes no operands (see 'hwid probe --help')");

    const std::vector<ProbeAnswer> Interfaces = ProbeInterfaces();
    const std::vector<ProbeAnswer> Nodes = ProbeDriveNodes();
    const std::vector<OtherInterface> OtherInterfaces = ListOtherInterfaces();
    const std::vector<OtherDisk> OtherDisks = ListOtherDisks("/sys/block");

    if (Line.Flags.count("--json") != 0) {
        std::cout << "{\"interfaces\":" << AnswersJson(Interfaces, "mac")
                  << ",\"nodes\":" << AnswersJson(Nodes, "serial") << ",\"other_interfaces\":[";
        for (std::vector<OtherInterface>::size_type i = 0; i < OtherInterfaces.size(); ++i)
            std::cout << (i == 0 ? "" : ",") << "{\"name\":" << JsonString(OtherInterfaces[i].Name)
                      << ",\"mac\":"
                      << (OtherInterfaces[i].Mac.empty() ? "null" : JsonString(OtherInterfaces[i].Mac))
                      << '}';
        std::cout << "],\"other_disks\":[";
        for (std::vector<OtherDisk>::size_type i = 0; i < OtherDisks.size(); ++i)
            std::cout << (i == 0 ? "" : ",") << "{\"name\":" << JsonString(OtherDisks[i].Name)
                      << ",\"node\":" << JsonString(OtherDisks[i].Node)
                      << ",\"node_exists\":" << (OtherDisks[i].NodeExists ? "true" : "false") << '}';
        std::cout << "]}\n";
        return ExitSuccess;
    }

    std::cout << "Interfaces the identity reads:\n";
    PrintAnswers(Interfaces, false);
    std::cout << "Drive nodes the identity reads:\n";
    PrintAnswers(Nodes, true);
    std::cout << "Not considered by the identity:\n";
    for (const OtherInterface& Other : OtherInterfaces)
        std::cout << "  interface " << std::left << std::setw(16) << Other.Name
                  << (Other.Mac.empty() ? "(no hardware address)" : Other.Mac) << '\n';
    for (const OtherDisk& Disk : OtherDisks)
        std::cout << "  disk " << Disk.Node << (Disk.NodeExists ? "" : " (no device node)") << '\n';
    if (OtherInterfaces.empty() && OtherDisks.empty())
        std::cout << "  nothing\n";
    return ExitSuccess;
}

}
