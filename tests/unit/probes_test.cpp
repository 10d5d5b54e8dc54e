// The probes where no privileges are needed: nodes that are not drives,
// interface names that cannot be asked for, and the loopback interface,
// which every network namespace has and which reports an all-zero address.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "case_name.h"
#include "fd_count.h"
#include "hwid.h"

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

}
