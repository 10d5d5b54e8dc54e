// Reads the network interfaces' candidate parts from sysfs under a root and
// from the kernel's permanent-address request.
#include "network_parts.h"

#include "rooted_files.h"
#include "sysfs_facts.h"

namespace hwid {

namespace {

const std::size_t AddressBytes = 6;

bool IsAllZero(const unsigned char* Address)
{
    for (std::size_t Index = 0; Index < AddressBytes; ++Index)
        if (Address[Index] != 0)
            return false;
    return true;
}

// The six bytes of an address as sysfs writes it, "aa:bb:cc:dd:ee:ff".
bool ParseAddress(const std::string& Text, unsigned char* Address)
{
    if (Text.size() != 3 * AddressBytes - 1)
        return false;
    for (std::size_t Index = 0; Index < AddressBytes; ++Index) {
        unsigned Byte = 0;
        for (std::size_t Digit = 0; Digit < 2; ++Digit) {
            const char c = Text[3 * Index + Digit];
            const int Value = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (Value < 0)
                return false;
            Byte = Byte * 16 + static_cast<unsigned>(Value);
        }
        if (Index + 1 < AddressBytes && Text[3 * Index + 2] != ':')
            return false;
        Address[Index] = static_cast<unsigned char>(Byte);
    }
    return true;
}

std::string Described(const std::string& File, int Error)
{
    return File + " cannot be read: " + ReadErrorText(Error);
}

// The candidate of the physical interface Name whose directory is Dir.
PartCandidate SurveyPhysicalInterface(const std::string& Root, const std::string& Name, const std::string& Dir,
                                      PermanentAddressReader Permanent)
{
    PartCandidate Candidate{ PartKind::NetworkAddress, Name, std::string(), PartChoice::NoPermanentAddress,
                             std::string() };
    unsigned char Address[AddressBytes];
    if (Permanent(Name, Address) && !IsAllZero(Address)) {
        Candidate.Value.assign(reinterpret_cast<const char*>(Address), AddressBytes);
        Candidate.Choice = PartChoice::Taken;
        Candidate.Reason = "the permanent address that the kernel keeps for the device";
        return Candidate;
    }
    // Without a permanent address from the kernel the current one stands in
    // only where the kernel says it is the device's own.
    std::string Text;
    int Error;
    if (!ReadBoundedFileUnder(Root, Dir + "/addr_assign_type", MaxPartFileBytes, Text, Error)) {
        Candidate.Choice = PartChoice::Unreadable;
        Candidate.Reason = "no permanent address from the kernel, and " + Described("addr_assign_type", Error);
        return Candidate;
    }
    const int Assignment = ParseAddressAssignment(Text);
    if (Assignment != AssignedPermanent) {
        Candidate.Reason = "no permanent address from the kernel, and addr_assign_type is " + FirstLineOf(Text)
            + ": " + AddressAssignmentName(Assignment);
        return Candidate;
    }
    if (!ReadBoundedFileUnder(Root, Dir + "/address", MaxPartFileBytes, Text, Error)) {
        Candidate.Choice = PartChoice::Unreadable;
        Candidate.Reason = "no permanent address from the kernel, and " + Described("address", Error);
        return Candidate;
    }
    if (!ParseAddress(FirstLineOf(Text), Address)) {
        Candidate.Reason = "no permanent address from the kernel, and the current address is not a 6-byte one";
        return Candidate;
    }
    if (IsAllZero(Address)) {
        Candidate.Reason = "no permanent address from the kernel, and the current address is all zeros";
        return Candidate;
    }
    Candidate.Value.assign(reinterpret_cast<const char*>(Address), AddressBytes);
    Candidate.Choice = PartChoice::Taken;
    Candidate.Reason = "no permanent address from the kernel, but addr_assign_type is 0: the current address is "
                       "the device's own";
    return Candidate;
}

}

void SurveyNetworkInterfaces(const std::string& Root, PermanentAddressReader Permanent,
                             std::vector<PartCandidate>& Candidates)
{
    const std::vector<PartCandidate>::size_type First = Candidates.size();
    for (const std::string& Name : ListDirectoryUnder(Root, "/sys/class/net")) {
        if (!HasInterfaceDevice(Root, Name)) {
            Candidates.push_back(PartCandidate{ PartKind::NetworkAddress, Name, std::string(), PartChoice::Virtual,
                                                "no device behind it: made by software" });
            continue;
        }
        PartCandidate Candidate = SurveyPhysicalInterface(Root, Name, "/sys/class/net/" + Name, Permanent);
        if (Candidate.Choice == PartChoice::Taken)
            for (std::vector<PartCandidate>::size_type Index = First; Index < Candidates.size(); ++Index)
                if (Candidates[Index].Choice == PartChoice::Taken && Candidates[Index].Value == Candidate.Value) {
                    Candidate.Choice = PartChoice::Repeat;
                    Candidate.Reason = "the same address as " + Candidates[Index].Source + ", which counts once";
                    break;
                }
        Candidates.push_back(Candidate);
    }
}

}
