// The probes against real kernel interfaces, in the namespace that
// fixture.sh prepares; its expectations come through the environment.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "hwid.h"
#include "identity_record.h"
#include "probe_steps.h"

namespace {

std::string Expected(const char* Name)
{
    const char* Value = std::getenv(Name);
    if (Value == nullptr) {
        ADD_FAILURE() << Name << " is not set: run this test through tests/lib/netns-fixture.sh";
        return std::string();
    }
    return Value;
}

TEST(NetnsProbes, MacListHasTheFixedInterfacesInOrder)
{
    std::string MacList = "MAC: ";
    EXPECT_EQ(GetMacAddres(MacList), 0);
    EXPECT_EQ(MacList, "MAC: " + Expected("HWID_EXPECTED_MACS"));
}

TEST(NetnsProbes, EveryCallAppendsAgain)
{
    std::string MacList;
    GetMacAddres(MacList);
    GetAllNetworkDevices(MacList);
    const std::string Once = Expected("HWID_EXPECTED_MACS");
    EXPECT_EQ(MacList, Once + Once);
}

struct InterfaceCase {
    const char* Name;
    const char* Entry;
};

class InterfaceTest : public testing::TestWithParam<InterfaceCase> {};

TEST_P(InterfaceTest, AnswersWithItsOwnEntry)
{
    std::string Name = GetParam().Name;
    std::string MacList = "kept;";
    EXPECT_EQ(GetMacAddresByDevice(&Name[0], MacList), 0);
    EXPECT_EQ(MacList, std::string("kept;") + GetParam().Entry);
}

// The request behind the entry, as `hwid probe` makes it: it answers with
// the entry's address exactly when the entry is there, and a missing
// interface stops it at SIOCGIFHWADDR with ENODEV.
TEST_P(InterfaceTest, RequestAgreesWithTheEntry)
{
    unsigned char Mac[hwid::MacAddressLength];
    const hwid::ProbeOutcome Outcome = hwid::ProbeMacAddress(GetParam().Name, Mac);
    const std::string Entry = GetParam().Entry;
    if (Entry.empty()) {
        EXPECT_EQ(Outcome.Step, hwid::ProbeStep::HardwareAddress);
        EXPECT_EQ(Outcome.Error, ENODEV);
    } else {
        ASSERT_TRUE(Outcome.Answered());
        EXPECT_EQ(EncodeToHex(std::string(reinterpret_cast<const char*>(Mac), sizeof Mac)) + ";", Entry);
    }
}

// enp0s3 answers when asked by name; the identity only never asks for it.
INSTANTIATE_TEST_SUITE_P(Fixture, InterfaceTest, testing::Values(
    InterfaceCase{ "eth0", "0AF012345678;" },
    InterfaceCase{ "eth1", "02005E100AF0;" },
    InterfaceCase{ "wlan0", "" },
    InterfaceCase{ "wlan1", "000000000000;" },
    InterfaceCase{ "enp0s3", "02BADD0EE001;" },
    InterfaceCase{ "lo", "000000000000;" }),
    [](const testing::TestParamInfo<InterfaceCase>& Info) { return std::string(Info.param.Name); });

TEST(NetnsProbes, ExportedMacListMatches)
{
    char* List = getMacList();
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(std::string(List), Expected("HWID_EXPECTED_MACS"));
    free(List);
}

TEST(NetnsProbes, RecordHasMacsThenDrives)
{
    EXPECT_EQ(hwid::BuildIdentityRecord(), Expected("HWID_EXPECTED_RECORD"));
}

TEST(NetnsProbes, ThreadsCallingAtOnceAllGetTheSameRecord)
{
    const std::string Record = Expected("HWID_EXPECTED_RECORD");
    std::vector<std::thread> Threads;
    std::vector<int> Mismatches(16, 0);
    for (size_t t = 0; t < Mismatches.size(); ++t)
        Threads.emplace_back([&Record, &Mismatches, t] {
            for (int i = 0; i < 500; ++i)
                if (hwid::BuildIdentityRecord() != Record)
                    ++Mismatches[t];
        });
    for (std::thread& Thread : Threads)
        Thread.join();
    for (size_t t = 0; t < Mismatches.size(); ++t)
        EXPECT_EQ(Mismatches[t], 0) << "thread " << t;
}

}
