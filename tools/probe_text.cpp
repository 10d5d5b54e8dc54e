// `hwid probe`'s report as text: one section for each part of the report,
// columns aligned, and what sysfs showed on a line under each verdict.
// Whatever the kernel or another user chose (the names of other interfaces
// and disks, values, and the reasons and verdicts that hold them) is
// escaped, so that it cannot send control sequences to the terminal.
#include <iomanip>

#include "output.h"
#include "probe_printers.h"

namespace hwid {

namespace {

void PrintAnswers(std::ostream& Out, const std::vector<ProbeAnswer>& Answers, bool Serials)
{
    for (const ProbeAnswer& Answer : Answers) {
        Out << "  " << std::left << std::setw(10) << Answer.Name;
        if (Answer.Answers) {
            Out << "answers  " << (Serials ? Quote(Answer.Value) : Answer.Value);
            if (!Answer.Reason.empty())
                Out << " (" << EscapeUnprintable(Answer.Reason) << ')';
        } else {
            Out << "silent   " << EscapeUnprintable(Answer.Reason);
        }
        Out << '\n';
    }
}

void PrintFacts(std::ostream& Out, const std::vector<Fact>& Facts, int Indent)
{
    if (Facts.empty())
        return;
    Out << std::string(Indent, ' ');
    for (std::vector<Fact>::size_type i = 0; i < Facts.size(); ++i)
        Out << (i == 0 ? "" : "; ") << Facts[i].Key << ": " << QuoteWhenNeeded(Facts[i].Value);
    Out << '\n';
}

}

void PrintProbeText(std::ostream& Out, const ProbeReport& Report)
{
    Out << "Interfaces the identity reads:\n";
    PrintAnswers(Out, Report.Interfaces, false);
    Out << "Drive nodes the identity reads:\n";
    PrintAnswers(Out, Report.Nodes, true);
    Out << "Not considered by the identity:\n";
    // The space after the name's column parts it from an escaped name that
    // is longer than the column.
    for (const OtherInterface& Other : Report.OtherInterfaces)
        Out << "  interface " << std::left << std::setw(15) << QuoteWhenNeeded(Other.Name) << ' '
            << (Other.Mac.empty() ? "(no hardware address)" : Other.Mac) << '\n';
    for (const OtherDisk& Disk : Report.OtherDisks)
        Out << "  disk " << QuoteWhenNeeded(Disk.Node)
            << (Disk.NodeExists ? "" : Disk.NodeIsAnothers ? " (that node is another device's)" : " (no device node)")
            << '\n';
    if (Report.OtherInterfaces.empty() && Report.OtherDisks.empty())
        Out << "  nothing\n";
    Out << "How long the answers are likely to last:\n";
    for (const PartLifetime& Part : Report.Lifetimes) {
        Out << "  " << std::left << std::setw(10) << Part.Name << EscapeUnprintable(Part.Verdict) << '\n';
        PrintFacts(Out, Part.Facts, 12);
    }
    if (Report.Lifetimes.empty())
        Out << "  nothing answers\n";
    Out << "This machine:\n";
    Out << "  container        " << EscapeUnprintable(Report.Container.Verdict) << '\n';
    PrintFacts(Out, Report.Container.Facts, 19);
    Out << "  virtual machine  " << EscapeUnprintable(Report.VirtualMachine.Verdict) << '\n';
    PrintFacts(Out, Report.VirtualMachine.Facts, 19);
    Out << EscapeUnprintable(Report.Summary) << '\n';
}

}
