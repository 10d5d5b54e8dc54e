// `hwid probe`: which of the identity's interfaces and drive nodes answer,
// why the others do not, how long the answers are likely to last, and what
// this machine has under other names.
#include <net/if.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "device_probe.h"
#include "machine_kind.h"
#include "output.h"
#include "part_lifetime.h"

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
    "a virtual machine. Only reads; changes nothing.\n"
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

// The answering parts, interfaces first, described from sysfs. A node is
// described by its device number, since a node's name need not be the
// kernel's name for its disk.
std::vector<PartLifetime> AnswerLifetimes(const std::vector<ProbeAnswer>& Interfaces,
                                          const std::vector<ProbeAnswer>& Nodes)
{
    std::vector<PartLifetime> Lifetimes;
    for (const ProbeAnswer& Answer : Interfaces)
        if (Answer.Answers)
            Lifetimes.push_back(
                InterfaceLifetime("/", Answer.Name, if_nametoindex(Answer.Name.c_str()), Answer.Value));
    for (const ProbeAnswer& Answer : Nodes) {
        if (!Answer.Answers)
            continue;
        struct stat Status;
        if (stat(Answer.Name.c_str(), &Status) == 0) {
            Lifetimes.push_back(DriveLifetime("/", Answer.Name, major(Status.st_rdev), minor(Status.st_rdev)));
        } else {
            PartLifetime Gone;
            Gone.Name = Answer.Name;
            Gone.Verdict = std::string("not known: the node is gone since it answered (") + strerror(errno) + ")";
            Lifetimes.push_back(Gone);
        }
    }
    return Lifetimes;
}

// A value as read, or quoted where it holds a quote, a backslash or bytes
// that would not show.
std::string Shown(const std::string& Value)
{
    const std::string Quoted = Quote(Value);
    return Quoted.size() == Value.size() + 2 ? Value : Quoted;
}

void PrintFacts(const std::vector<Fact>& Facts, int Indent)
{
    if (Facts.empty())
        return;
    std::cout << std::string(Indent, ' ');
    for (std::vector<Fact>::size_type i = 0; i < Facts.size(); ++i)
        std::cout << (i == 0 ? "" : "; ") << Facts[i].Key << ": " << Shown(Facts[i].Value);
    std::cout << '\n';
}

std::string FactsJson(const std::vector<Fact>& Facts)
{
    std::string Json("[");
    for (std::vector<Fact>::size_type i = 0; i < Facts.size(); ++i)
        Json += std::string(i == 0 ? "" : ",") + "{\"name\":" + JsonString(Facts[i].Key)
            + ",\"value\":" + JsonString(Facts[i].Value) + "}";
    return Json + "]";
}

std::string FindingJson(const MachineFinding& Finding)
{
    return std::string("{\"found\":") + (Finding.Found ? "true" : "false")
        + ",\"verdict\":" + JsonString(Finding.Verdict) + ",\"facts\":" + FactsJson(Finding.Facts) + "}";
}

std::string::size_type LastingCount(const std::vector<PartLifetime>& Lifetimes)
{
    return std::count_if(Lifetimes.begin(), Lifetimes.end(),
                         [](const PartLifetime& Part) { return Part.Lasts; });
}

std::string Summary(const std::vector<PartLifetime>& Lifetimes, const MachineFinding& Container,
                    const MachineFinding& VirtualMachine)
{
    std::string Line = "Likely to last: " + std::to_string(LastingCount(Lifetimes)) + " of "
        + std::to_string(Lifetimes.size()) + " answering parts";
    std::string Where;
    if (Container.Found)
        Where = "in a container: " + Container.Verdict;
    if (VirtualMachine.Found)
        Where += (Where.empty() ? "" : "; ") + std::string("on a virtual machine: ") + VirtualMachine.Verdict
            + ", where even permanent addresses and serials last only as long as its configuration";
    return Where.empty() ? Line : Line + " (" + Where + ")";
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
    const std::vector<PartLifetime> Lifetimes = AnswerLifetimes(Interfaces, Nodes);
    const MachineFinding Container = FindContainer("/");
    const MachineFinding VirtualMachine = FindVirtualMachine("/");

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
        std::cout << "],\"lifetimes\":[";
        for (std::vector<PartLifetime>::size_type i = 0; i < Lifetimes.size(); ++i)
            std::cout << (i == 0 ? "" : ",") << "{\"name\":" << JsonString(Lifetimes[i].Name)
                      << ",\"lasts\":" << (Lifetimes[i].Lasts ? "true" : "false")
                      << ",\"verdict\":" << JsonString(Lifetimes[i].Verdict)
                      << ",\"facts\":" << FactsJson(Lifetimes[i].Facts) << '}';
        std::cout << "],\"machine\":{\"container\":" << FindingJson(Container)
                  << ",\"virtual_machine\":" << FindingJson(VirtualMachine) << "}"
                  << ",\"summary\":{\"lasting\":" << LastingCount(Lifetimes)
                  << ",\"answering\":" << Lifetimes.size()
                  << ",\"text\":" << JsonString(Summary(Lifetimes, Container, VirtualMachine)) << "}}\n";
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
    std::cout << "How long the answers are likely to last:\n";
    for (const PartLifetime& Part : Lifetimes) {
        std::cout << "  " << std::left << std::setw(10) << Part.Name << Part.Verdict << '\n';
        PrintFacts(Part.Facts, 12);
    }
    if (Lifetimes.empty())
        std::cout << "  nothing answers\n";
    std::cout << "This machine:\n";
    std::cout << "  container        " << Container.Verdict << '\n';
    PrintFacts(Container.Facts, 19);
    std::cout << "  virtual machine  " << VirtualMachine.Verdict << '\n';
    PrintFacts(VirtualMachine.Facts, 19);
    std::cout << Summary(Lifetimes, Container, VirtualMachine) << '\n';
    return ExitSuccess;
}

}
