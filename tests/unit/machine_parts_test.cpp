// The machine identity's part readers on crafted trees in the kernel's
// layout: what a test machine cannot be made to have (physical NICs with
// every kind of address, a placeholder serial, 64 interfaces, files that
// cannot be read, links out of the root). The netns tier checks the network
// reader on the kernel's own virtual interfaces.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "identity_format.h"
#include "kernel_tree.h"
#include "machine_identity.h"
#include "machine_parts.h"
#include "part_choice_print.h"

namespace {

using hwid::PartCandidate;
using hwid::PartChoice;
using hwid::PartKind;

// What the injected permanent-address request answers, by interface name;
// a name not here gets no answer.
std::map<std::string, std::string> PermanentAddresses;

bool AnswerFromTable(const std::string& Name, unsigned char Address[6])
{
    const auto Found = PermanentAddresses.find(Name);
    if (Found == PermanentAddresses.end())
        return false;
    Found->second.copy(reinterpret_cast<char*>(Address), 6);
    return true;
}

std::string Bytes(const char* Text)
{
    return std::string(Text, 6);
}

const std::string Pci = "/sys/devices/pci0000:00/0000:00:03.0";

// A physical interface's directory: its device link and its files.
void AddInterface(KernelTree& Tree, const std::string& Name, const std::string& Assignment,
                  const std::string& Current)
{
    const std::string Dir = "/sys/class/net/" + Name;
    Tree.Directory(Pci + "/net/" + Name);
    Tree.Link(Dir + "/device", Pci);
    if (!Assignment.empty())
        Tree.File(Dir + "/addr_assign_type", Assignment + "\n");
    Tree.File(Dir + "/address", Current + "\n");
}

std::vector<PartCandidate> OfKind(const std::vector<PartCandidate>& Candidates, PartKind Kind)
{
    std::vector<PartCandidate> Found;
    for (const PartCandidate& Candidate : Candidates)
        if (Candidate.Kind == Kind)
            Found.push_back(Candidate);
    return Found;
}

// The composed identity of the taken candidates.
std::string ComposedUnderTestKey(const std::vector<PartCandidate>& Candidates)
{
    std::vector<hwid::RawPart> Parts;
    for (const PartCandidate& Candidate : Candidates)
        if (Candidate.Choice == PartChoice::Taken)
            Parts.push_back(hwid::RawPart{ Candidate.Kind, Candidate.Value });
    std::string Text;
    EXPECT_EQ(hwid::ComposeMachineIdentity(Parts, "an application key for the tests", Text), "");
    return Text;
}

std::size_t CountOf(const std::string& Text, const std::string& Piece)
{
    std::size_t Count = 0;
    for (std::string::size_type At = Text.find(Piece); At != std::string::npos; At = Text.find(Piece, At + 1))
        ++Count;
    return Count;
}

class NetworkParts : public testing::Test {
protected:
    void TearDown() override { PermanentAddresses.clear(); }
};

TEST_F(NetworkParts, OnePhysicalInterfaceGivesItsPermanentAddressOrNothing)
{
    const std::string Own = Bytes("\x00\x1b\x21\x0a\x10\x01");
    const std::string Current = Bytes("\x00\x1b\x21\x0a\x10\x02");
    enum Permanent { NoAnswer, AnswersOwn, AnswersZeros };
    const struct {
        const char* Case;
        Permanent Kernel;
        std::string Assignment;  // "" for no addr_assign_type file
        const char* Address;     // the current address, as sysfs writes it
        PartChoice Choice;
        std::string Value;
    } Cases[] = {
        { "permanent address kept, current one set", AnswersOwn, "3", "00:1b:21:0a:10:02", PartChoice::Taken, Own },
        { "permanent address kept, current one random", AnswersOwn, "1", "00:1b:21:0a:10:02", PartChoice::Taken, Own },
        { "no permanent address, current one the device's", NoAnswer, "0", "00:1b:21:0a:10:02", PartChoice::Taken,
          Current },
        { "zero permanent address, current one the device's", AnswersZeros, "0", "00:1B:21:0A:10:02",
          PartChoice::Taken, Current },
        { "no permanent address, current one random", NoAnswer, "1", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one stolen", NoAnswer, "2", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one set", NoAnswer, "3", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "zero permanent address, current one set", AnswersZeros, "3", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, an assignment the kernel does not define", NoAnswer, "7", "00:1b:21:0a:10:02",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one all zeros", NoAnswer, "0", "00:00:00:00:00:00",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one not of six bytes", NoAnswer, "0", "00:1b:21:0a:10",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, current one not hexadecimal", NoAnswer, "0", "00:1b:21:0a:10:0g",
          PartChoice::NoPermanentAddress, "" },
        { "no permanent address, assignment not shown", NoAnswer, "", "00:1b:21:0a:10:02", PartChoice::Unreadable,
          "" },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        KernelTree Tree;
        AddInterface(Tree, "enp0s3", Case.Assignment, Case.Address);
        PermanentAddresses.clear();
        if (Case.Kernel != NoAnswer)
            PermanentAddresses["enp0s3"] = Case.Kernel == AnswersOwn ? Own : std::string(6, '\0');
        const std::vector<PartCandidate> Found
            = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::NetworkAddress);
        ASSERT_EQ(Found.size(), 1u);
        EXPECT_EQ(Found[0].Source, "enp0s3");
        EXPECT_EQ(Found[0].Choice, Case.Choice) << hwid::PartChoiceName(Found[0].Choice) << ": " << Found[0].Reason;
        EXPECT_EQ(Found[0].Value, Case.Value);
        EXPECT_FALSE(Found[0].Reason.empty());
    }
}

// An interface without a device behind it is virtual whatever the request
// answers for it, and so is one whose device link leads out of the root:
// the link is followed as if the root were "/", where nothing lies there.
TEST_F(NetworkParts, InterfaceWithoutADeviceInsideTheRootIsVirtual)
{
    const struct {
        const char* Case;
        const char* Target;  // of the device link; nullptr for none
    } Cases[] = {
        { "no device link", nullptr },
        { "a link to a path that exists only outside the root", "/proc/self" },
        { "a link that climbs out of the root", "../../../../../../../../../../proc/self" },
        { "a dangling link", "/sys/devices/pci0000:00/0000:00:1f.6" },
        { "a link that loops", "/sys/class/net/br0/device" },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        KernelTree Tree(Entries{ { "/sys/class/net/br0/addr_assign_type", "0\n" },
                                 { "/sys/class/net/br0/address", "00:1b:21:0a:10:02\n" } });
        if (Case.Target != nullptr)
            Tree.Link("/sys/class/net/br0/device", Case.Target);
        PermanentAddresses["br0"] = Bytes("\x00\x1b\x21\x0a\x10\x01");
        const std::vector<PartCandidate> Found
            = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::NetworkAddress);
        ASSERT_EQ(Found.size(), 1u);
        EXPECT_EQ(Found[0].Choice, PartChoice::Virtual) << Found[0].Reason;
        EXPECT_EQ(Found[0].Value, "");
    }
}

// Root reads a file of mode 000, so what makes the read fail here is
// something else in the file's place; a FIFO must not make it wait.
TEST_F(NetworkParts, AssignmentOrAddressThatCannotBeReadGivesNoPart)
{
    for (const char* File : { "addr_assign_type", "address" }) {
        for (const bool AsFifo : { false, true }) {
            SCOPED_TRACE(std::string(File) + (AsFifo ? " is a FIFO" : " is a directory"));
            KernelTree Tree;
            AddInterface(Tree, "enp0s3", "0", "00:1b:21:0a:10:02");
            const std::string Path = "/sys/class/net/enp0s3/" + std::string(File);
            std::filesystem::remove(Tree.Root + Path);
            if (AsFifo)
                Tree.Fifo(Path);
            else
                Tree.Directory(Path);
            const std::vector<PartCandidate> Found
                = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::NetworkAddress);
            ASSERT_EQ(Found.size(), 1u);
            EXPECT_EQ(Found[0].Choice, PartChoice::Unreadable) << Found[0].Reason;
            EXPECT_NE(Found[0].Reason.find(File), std::string::npos) << Found[0].Reason;
        }
    }
}

TEST_F(NetworkParts, SameAddressOnTwoInterfacesCountsOnce)
{
    KernelTree Tree;
    AddInterface(Tree, "enp0s3", "0", "00:1b:21:0a:10:01");
    AddInterface(Tree, "enp0s4", "3", "00:1b:21:0a:10:02");
    AddInterface(Tree, "enp0s5", "0", "00:1b:21:0a:10:01");
    PermanentAddresses["enp0s4"] = Bytes("\x00\x1b\x21\x0a\x10\x01");
    const std::vector<PartCandidate> Found
        = OfKind(hwid::SurveyMachineParts(Tree.Root, AnswerFromTable), PartKind::NetworkAddress);
    ASSERT_EQ(Found.size(), 3u);
    EXPECT_EQ(Found[0].Choice, PartChoice::Taken);
    EXPECT_EQ(Found[1].Choice, PartChoice::Repeat) << Found[1].Reason;
    EXPECT_EQ(Found[2].Choice, PartChoice::Repeat) << Found[2].Reason;
    EXPECT_NE(Found[1].Reason.find("enp0s3"), std::string::npos) << Found[1].Reason;
}

// The identity holds the devices' own addresses: other names and other
// current addresses on the same NICs give the same text. The format keeps
// 32 addresses; the survey takes all 64 and the composition chooses.
TEST_F(NetworkParts, IdentityFollowsTheDevicesNotTheirNamesOrCurrentAddresses)
{
    const int Interfaces = 64;
    KernelTree AsBooted;
    KernelTree Renamed;
    for (int Index = 0; Index < Interfaces; ++Index) {
        char Current[18];
        snprintf(Current, sizeof Current, "00:1b:21:0a:%02x:%02x", Index / 256, Index % 256);
        AddInterface(AsBooted, "enp" + std::to_string(Index) + "s0", "0", Current);
        AddInterface(Renamed, "lan" + std::to_string(Interfaces - Index), "3", "02:00:5e:00:00:01");
        PermanentAddresses["lan" + std::to_string(Interfaces - Index)]
            = std::string("\x00\x1b\x21\x0a", 4) + static_cast<char>(Index / 256) + static_cast<char>(Index % 256);
    }
    const std::vector<PartCandidate> Found
        = OfKind(hwid::SurveyMachineParts(AsBooted.Root, AnswerFromTable), PartKind::NetworkAddress);
    ASSERT_EQ(Found.size(), static_cast<std::size_t>(Interfaces));
    for (const PartCandidate& Candidate : Found)
        EXPECT_EQ(Candidate.Choice, PartChoice::Taken) << Candidate.Source << ": " << Candidate.Reason;

    const std::string Text = ComposedUnderTestKey(Found);
    EXPECT_EQ(CountOf(Text, ".n-"), hwid::identity_format::KindMaxParts[0]);
    EXPECT_EQ(ComposedUnderTestKey(hwid::SurveyMachineParts(Renamed.Root, AnswerFromTable)), Text);
}

}
