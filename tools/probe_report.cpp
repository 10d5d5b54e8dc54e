// Collects what `hwid probe` reports: the answers of the identity's parts,
// the parts it does not consider, how long the answers last and what kind of
// machine this is.
#include "probe_report.h"

#include <net/if.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

namespace hwid {

namespace {

// The answering parts, interfaces first, judged from sysfs on a machine
// that Hypervisor made ("" for none). A node is described by its device
// number, since a node's name need not be the kernel's name for its disk.
std::vector<PartLifetime> AnswerLifetimes(const std::vector<ProbeAnswer>& Interfaces,
                                          const std::vector<ProbeAnswer>& Nodes, const std::string& Hypervisor)
{
    std::vector<PartLifetime> Lifetimes;
    for (const ProbeAnswer& Answer : Interfaces)
        if (Answer.Answers)
            Lifetimes.push_back(InterfaceLifetime("/", Answer.Name, if_nametoindex(Answer.Name.c_str()),
                                                  Answer.Value, PermanentAddressText, Hypervisor));
    for (const ProbeAnswer& Answer : Nodes) {
        if (!Answer.Answers)
            continue;
        struct stat Status;
        if (stat(Answer.Name.c_str(), &Status) == 0) {
            Lifetimes.push_back(DriveLifetime("/", Answer.Name, major(Status.st_rdev), minor(Status.st_rdev),
                                              Answer.Value, Hypervisor));
        } else {
            PartLifetime Gone;
            Gone.Name = Answer.Name;
            Gone.Verdict = std::string("not known: the node is gone since it answered (") + strerror(errno) + ")";
            Lifetimes.push_back(Gone);
        }
    }
    MarkRepeats(Lifetimes);
    return Lifetimes;
}

std::string Summary(const ProbeReport& Report)
{
    std::string Line = "Likely to last: " + std::to_string(Report.Lasting) + " of "
        + std::to_string(Report.Lifetimes.size()) + " answering parts";
    std::string Where;
    if (Report.Container.Found)
        Where = "in a container: " + Report.Container.Verdict;
    if (Report.VirtualMachine.Found)
        Where += (Where.empty() ? "" : "; ") + std::string("on a virtual machine: ")
            + Report.VirtualMachine.Verdict
            + ", where even permanent addresses and serials last only as long as its configuration";
    return Where.empty() ? Line : Line + " (" + Where + ")";
}

}

ProbeReport CollectProbeReport()
{
    ProbeReport Report;
    Report.Interfaces = ProbeInterfaces();
    Report.Nodes = ProbeDriveNodes();
    Report.OtherInterfaces = ListOtherInterfaces();
    Report.OtherDisks = ListOtherDisks("/sys/block");
    Report.Container = FindContainer("/");
    Report.VirtualMachine = FindVirtualMachine("/", ReadCpuid());
    Report.Lifetimes = AnswerLifetimes(Report.Interfaces, Report.Nodes, Report.VirtualMachine.Hypervisor);
    Report.Lasting = CountLasting(Report.Lifetimes);
    Report.Summary = Summary(Report);
    return Report;
}

}
