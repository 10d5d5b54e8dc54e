// The machine identity's network reader on the kernel's own software
// interfaces, in the namespace that virtual-interfaces.sh prepares: each is
// left out as virtual, through the real permanent-address request and
// through one that answers an address for every name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machine_parts.h"
#include "part_choice_print.h"

namespace {

using hwid::PartCandidate;
using hwid::PartChoice;
using hwid::PartKind;

std::set<std::string> CreatedInterfaces()
{
    std::set<std::string> Names;
    const char* List = std::getenv("HWID_VIRTUAL_INTERFACES");
    if (List == nullptr) {
        ADD_FAILURE() << "HWID_VIRTUAL_INTERFACES is not set: run this test through virtual-interfaces.sh";
        return Names;
    }
    std::istringstream Words(List);
    for (std::string Name; Words >> Name;)
        Names.insert(Name);
    return Names;
}

// A request that answers a maker's address for every interface, as a
// kernel that kept one for each would.
bool AnswersForEveryName(const std::string&, unsigned char Address[6])
{
    const unsigned char Answer[6] = { 0x00, 0x1b, 0x21, 0x0a, 0x30, 0x01 };
    std::copy(Answer, Answer + 6, Address);
    return true;
}

void ExpectAllVirtual(hwid::PermanentAddressReader Permanent)
{
    const std::set<std::string> Created = CreatedInterfaces();
    ASSERT_FALSE(Created.empty());
    std::set<std::string> Seen;
    for (const PartCandidate& Candidate : hwid::SurveyMachineParts("/", Permanent)) {
        if (Candidate.Kind != PartKind::NetworkAddress)
            continue;
        Seen.insert(Candidate.Source);
        EXPECT_EQ(Candidate.Choice, PartChoice::Virtual)
            << Candidate.Source << ": " << hwid::PartChoiceName(Candidate.Choice) << ", " << Candidate.Reason;
        EXPECT_STREQ(hwid::PartChoiceName(Candidate.Choice), "virtual") << Candidate.Source;
        EXPECT_EQ(Candidate.Value, "") << Candidate.Source;
    }
    EXPECT_EQ(Seen, Created);
}

TEST(MachinePartsNetns, SoftwareInterfacesAreVirtualThroughTheKernelsRequest)
{
    ExpectAllVirtual(hwid::ReadPermanentAddress);
}

TEST(MachinePartsNetns, SoftwareInterfacesAreVirtualWhateverTheRequestAnswers)
{
    ExpectAllVirtual(AnswersForEveryName);
}

// The kernel keeps no permanent address for a software interface: it
// answers with zeros, or not at all where there is no link-layer address
// (tun), never with the address set on it.
TEST(MachinePartsNetns, KernelKeepsNoPermanentAddressForThem)
{
    for (const std::string& Name : CreatedInterfaces()) {
        unsigned char Address[6] = { 1, 1, 1, 1, 1, 1 };
        if (!hwid::ReadPermanentAddress(Name, Address))
            continue;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(Address), 6), std::string(6, '\0')) << Name;
    }
    unsigned char Address[6];
    EXPECT_FALSE(hwid::ReadPermanentAddress("no-such-if", Address));
    EXPECT_FALSE(hwid::ReadPermanentAddress(std::string(40, 'x'), Address));
    EXPECT_FALSE(hwid::ReadPermanentAddress("", Address));
}

}
