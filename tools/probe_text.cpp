// `hwid probe`'s report as text: one section for each part of the report,
// columns aligned, and what sysfs showed (or why a part of the machine
// identity was taken or left out) on a line under each verdict.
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

// One line per candidate of the machine identity, its choice, kind, source
// and value, with the survey's reason on the line under it; then how many
// it takes of each kind.
void PrintMachineParts(std::ostream& Out, const ProbeReport& Report)
{
    Out << "The machine identity's parts:\n";
    const int ChoiceColumn = 22, KindColumn = 17;
    for (const PartCandidate& Part : Report.MachineParts) {
        Out << "  " << std::left << std::setw(ChoiceColumn) << PartChoiceName(Part.Choice) << std::setw(KindColumn)
            << MachinePartKindName(Part.Kind) << QuoteWhenNeeded(Part.Source);
        const std::string Value = ShownPartValue(Part);
        if (!Value.empty())
            Out << ' ' << (Part.Kind == PartKind::DiskSerial ? Quote(Value) : Value);
        Out << '\n';
        if (!Part.Reason.empty())
            Out << std::string(2 + ChoiceColumn, ' ') << EscapeUnprintable(Part.Reason) << '\n';
    }
    if (Report.MachineParts.empty())
        Out << "  nothing\n";
    std::size_t AllTaken = 0;
    std::string ByKind, Capped;
    for (std::size_t Kind = 0; Kind < identity_format::KindCount; ++Kind) {
        const std::string Name = identity_format::KindNames[Kind];
        AllTaken += Report.TakenParts[Kind];
        ByKind += (Kind == 0 ? "" : ", ") + Name + ": " + std::to_string(Report.TakenParts[Kind]);
        // The identity holds a bounded number of parts of each kind.
        if (Report.TakenParts[Kind] > identity_format::KindMaxParts[Kind])
            Capped += "; of the " + Name + " parts it keeps the " + std::to_string(identity_format::KindMaxParts[Kind])
                + " whose hashes sort first";
    }
    Out << "The machine identity takes " << AllTaken << " of " << Report.MachineParts.size() << " parts ("
        << ByKind << ")" << Capped << '\n';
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
    PrintMachineParts(Out, Report);
}

}
