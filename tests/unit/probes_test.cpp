// The probes where no privileges are needed: nodes that are not drives,
// interface names that cannot be asked for, and the loopback interface,
// which every network namespace has and which reports an all-zero address;
// and the step and errno at which the requests behind them stop.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <unistd.h>

#include "case_name.h"
#include "fd_count.h"
#include "hwid.h"
#include "probe_steps.h"

namespace {

class NotADriveTest : public testing::TestWithParam<std::string> {};

TEST_P(NotADriveTest, AppendsNothingAndClosesTheNode)
{
    const int Before = OpenDescriptorCount();
    std::string SnLists = "HDD: kept;";
    EXPECT_EQ(GetSerialNumberByDevice(GetParam(), 3, SnLists), 0);
    EXPECT_EQ(SnLists, "HDD: kept;");
    EXPECT_EQ(OpenDescriptorCount(), Before);
}

INSTANTIATE_TEST_SUITE_P(Nodes, NotADriveTest, testing::Values(
    "/nonexistent/hwid-node",
    "",
    "/dev/null",
    "/proc/self/status",
    "/"),
    [](const testing::TestParamInfo<std::string>& Info) { return CaseName(Info.index, Info.param); });

TEST(MacProbe, LoopbackAnswersWithTwelveZeroDigits)
{
    std::string MacList = "MAC: ";
    char Name[] = "lo";
    EXPECT_EQ(GetMacAddresByDevice(Name, MacList), 0);
    EXPECT_EQ(MacList, "MAC: 000000000000;");
}

TEST(MacProbe, NamesThatCannotBeAskedForAppendNothing)
{
    char Missing[] = "hwidmissing0";
    char Longest[] = "abcdefghijklmno";    // 15 characters: fits, does not exist
    char TooLong[] = "abcdefghijklmnop";   // 16 characters: no room for the zero
    char Huge[300];
    memset(Huge, 'x', sizeof Huge - 1);
    Huge[sizeof Huge - 1] = '\0';

    const int Before = OpenDescriptorCount();
    std::string MacList = "kept;";
    for (char* Name : { Missing, Longest, TooLong, Huge, static_cast<char*>(nullptr) })
        EXPECT_EQ(GetMacAddresByDevice(Name, MacList), 0);
    EXPECT_EQ(MacList, "kept;");
    EXPECT_EQ(OpenDescriptorCount(), Before);
}

TEST(MacListExport, IsAFreshCopyPerCall)
{
    std::string Expected;
    GetMacAddres(Expected);
    char* First = getMacList();
    char* Second = getMacList();
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    EXPECT_NE(First, Second);
    EXPECT_EQ(std::string(First), Expected);
    EXPECT_EQ(std::string(Second), Expected);
    free(First);
    free(Second);
}

struct OutcomeCase {
    const char* Name;       // interface name or node path; null for none
    hwid::ProbeStep Step;   // where the requests stop
    int Error;              // with this errno
};

void PrintTo(const OutcomeCase& Case, std::ostream* Out)
{
    *Out << (Case.Name != nullptr ? Case.Name : "(null)");
}

std::string OutcomeCaseName(const testing::TestParamInfo<OutcomeCase>& Info)
{
    return CaseName(Info.index, Info.param.Name != nullptr ? Info.param.Name : "null");
}

class DriveOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(DriveOutcomeTest, TellsTheFailedStepAndLeavesTheListAlone)
{
    const int Before = OpenDescriptorCount();
    std::string Serials = "kept;";
    const hwid::ProbeOutcome Outcome = hwid::ProbeDriveSerial(GetParam().Name, Serials);
    EXPECT_FALSE(Outcome.Answered());
    EXPECT_EQ(Outcome.Step, GetParam().Step);
    EXPECT_EQ(Outcome.Error, GetParam().Error) << std::strerror(Outcome.Error);
    EXPECT_EQ(Serials, "kept;");
    EXPECT_EQ(OpenDescriptorCount(), Before);
}

// Opened read-only, a character device, a file and a directory all reach
// the identity request, which only a drive understands.
INSTANTIATE_TEST_SUITE_P(Nodes, DriveOutcomeTest, testing::Values(
    OutcomeCase{ "/nonexistent/hwid-node", hwid::ProbeStep::Open, ENOENT },
    OutcomeCase{ "", hwid::ProbeStep::Open, ENOENT },
    OutcomeCase{ "/dev/null", hwid::ProbeStep::DriveIdentity, ENOTTY },
    OutcomeCase{ "/proc/self/status", hwid::ProbeStep::DriveIdentity, ENOTTY },
    OutcomeCase{ "/", hwid::ProbeStep::DriveIdentity, ENOTTY }),
    OutcomeCaseName);

class MacOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(MacOutcomeTest, TellsTheFailedStep)
{
    unsigned char Mac[hwid::MacAddressLength] = { 1, 2, 3, 4, 5, 6 };
    const hwid::ProbeOutcome Outcome = hwid::ProbeMacAddress(GetParam().Name, Mac);
    EXPECT_EQ(Outcome.Step, GetParam().Step);
    EXPECT_EQ(Outcome.Error, GetParam().Error) << std::strerror(Outcome.Error);
    const unsigned char Untouched[hwid::MacAddressLength] = { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ(memcmp(Mac, Untouched, sizeof Mac), 0) << "a silent interface wrote an address";
}

INSTANTIATE_TEST_SUITE_P(Names, MacOutcomeTest, testing::Values(
    OutcomeCase{ "hwidmissing0", hwid::ProbeStep::HardwareAddress, ENODEV },
    OutcomeCase{ "abcdefghijklmno", hwid::ProbeStep::HardwareAddress, ENODEV },
    OutcomeCase{ "abcdefghijklmnop", hwid::ProbeStep::InterfaceName, 0 },
    OutcomeCase{ nullptr, hwid::ProbeStep::InterfaceName, 0 }),
    OutcomeCaseName);

TEST(MacOutcome, LoopbackAnswersWithZeros)
{
    unsigned char Mac[hwid::MacAddressLength] = { 1, 2, 3, 4, 5, 6 };
    const hwid::ProbeOutcome Outcome = hwid::ProbeMacAddress("lo", Mac);
    EXPECT_TRUE(Outcome.Answered());
    EXPECT_EQ(Outcome.Error, 0);
    const unsigned char Zeros[hwid::MacAddressLength] = {};
    EXPECT_EQ(memcmp(Mac, Zeros, sizeof Mac), 0);
}

}
