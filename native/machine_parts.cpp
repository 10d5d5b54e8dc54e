// The survey of a machine's candidate parts from a root directory, so that
// tests can give it a crafted tree, and the machine id's reader.
#include "machine_parts.h"

#include "disk_parts.h"
#include "network_parts.h"
#include "rooted_files.h"

namespace hwid {

namespace {

const std::size_t MachineIdDigits = 32;

bool IsMachineId(const std::string& Text)
{
    if (Text.size() != MachineIdDigits)
        return false;
    bool AllZero = true;
    for (char c : Text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
        AllZero = AllZero && c == '0';
    }
    return !AllZero;
}

}

std::string ReadMachineId(const std::string& Root)
{
    // A file longer than the id and its line end fails the bound.
    std::string Text;
    int Error;
    if (!ReadBoundedFileUnder(Root, "/etc/machine-id", MachineIdDigits + 1, Text, Error))
        return std::string();
    if (Text.size() == MachineIdDigits + 1 && Text[MachineIdDigits] == '\n')
        Text.erase(MachineIdDigits);
    return IsMachineId(Text) ? Text : std::string();
}

const char* PartChoiceName(PartChoice Choice)
{
    switch (Choice) {
    case PartChoice::Taken: return "taken";
    case PartChoice::Virtual: return "virtual";
    case PartChoice::Removable: return "removable";
    case PartChoice::NotAFixedDisk: return "not a fixed disk";
    case PartChoice::NoPermanentAddress: return "no permanent address";
    case PartChoice::NoSerial: return "no serial";
    case PartChoice::Unreadable: return "not readable";
    case PartChoice::Repeat: return "repeat";
    }
    return "unknown";
}

std::vector<PartCandidate> SurveyMachineParts(const std::string& Root, PermanentAddressReader Permanent)
{
    std::vector<PartCandidate> Candidates;
    SurveyNetworkInterfaces(Root, Permanent, Candidates);
    SurveyDisks(Root, Candidates);
    PartCandidate MachineId{ PartKind::MachineId, "/etc/machine-id", ReadMachineId(Root), PartChoice::Taken,
                             "the machine id, which every clone of an image shares" };
    if (MachineId.Value.empty()) {
        MachineId.Choice = PartChoice::Unreadable;
        MachineId.Reason = "missing, unreadable, or not a machine id of systemd's form";
    }
    Candidates.push_back(MachineId);
    return Candidates;
}

std::vector<RawPart> ReadMachineParts(const std::string& Root)
{
    std::vector<RawPart> Parts;
    for (const PartCandidate& Candidate : SurveyMachineParts(Root, ReadPermanentAddress))
        if (Candidate.Choice == PartChoice::Taken)
            Parts.push_back(RawPart{ Candidate.Kind, Candidate.Value });
    return Parts;
}

}
