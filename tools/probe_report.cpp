// Collects what `hwid probe` reports: the answers of the identity's parts,
// the parts it does not consider, how long the answers last, what kind of
// machine this is, and the machine identity's survey of its parts.
#include "probe_report.h"

#include <net/if.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

#include "mac_address.h"

namespace hwid {

namespace {

// The root of every kernel file the probe reads, and of the machine
// identity's survey: this machine's.
const char MachineRoot[] = "/";

// The answering parts, interfaces first, judged from sysfs on a machine
// that Hypervisor made ("" for none). A node is described by its device
// number, since a node's name need not be the kernel's name for its disk.
std::vector<PartLifetime> AnswerLifetimes(const std::vector<ProbeAnswer>& Interfaces,
                                          const std::vector<ProbeAnswer>& Nodes, const std::string& Hypervisor)
{
    std::vector<PartLifetime> Lifetimes;
    for (const ProbeAnswer& Answer : Interfaces)
        if (Answer.Answers)
            Lifetimes.push_back(InterfaceLifetime(MachineRoot, Answer.Name, if_nametoindex(Answer.Name.c_str()),
                                                  Answer.Value, PermanentAddressText, Hypervisor));
    for (const ProbeAnswer& Answer : Nodes) {
        if (!Answer.Answers)
            continue;
        struct stat Status;
        if (stat(Answer.Name.c_str(), &Status) == 0) {
            Lifetimes.push_back(DriveLifetime(MachineRoot, Answer.Name, major(Status.st_rdev), minor(Status.st_rdev),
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
    Report.Container = FindContainer(MachineRoot);
    Report.VirtualMachine = FindVirtualMachine(MachineRoot, ReadCpuid());
    Report.Lifetimes = AnswerLifetimes(Report.Interfaces, Report.Nodes, Report.VirtualMachine.Hypervisor);
    Report.Lasting = CountLasting(Report.Lifetimes);
    Report.Summary = Summary(Report);
    Report.MachineParts = SurveyMachineParts(MachineRoot, ReadPermanentAddress);
    for (const PartCandidate& Part : Report.MachineParts)
        if (Part.Choice == PartChoice::Taken)
            ++Report.TakenParts[static_cast<unsigned>(Part.Kind)];
    return Report;
}

std::string ShownPartValue(const PartCandidate& Part)
{
    switch (Part.Kind) {
    case PartKind::NetworkAddress:
        return FormatMacBytes(reinterpret_cast<const unsigned char*>(Part.Value.data()), Part.Value.size());
    case PartKind::DiskSerial:
        return Part.Value;
    case PartKind::MachineId:
        break;
    }
    return std::string();
}

const char* MachinePartKindName(PartKind Kind)
{
    return identity_format::KindNames[static_cast<unsigned>(Kind)];
}

}
