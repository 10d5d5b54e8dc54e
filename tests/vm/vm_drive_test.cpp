// The drive probe and the identity record against the ATA disks of the test
// VM, whose serial numbers tests/vm/run-vm.sh chooses. Runs in the guest
// only (tests/vm/guest.sh): it finds each disk as /dev/hwid-vm/<case>, and
// the record it expects in HWID_VM_EXPECTED_RECORD (as root) or
// HWID_VM_EXPECTED_UNPRIVILEGED_RECORD (as an unprivileged user).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "case_name.h"
#include "fd_count.h"
#include "hwid.h"
#include "identity_record.h"
#include "probe_steps.h"

namespace {

struct DriveCase {
    const char* Name;   // the disk's node is /dev/hwid-vm/<Name>
    const char* Serial; // as given to qemu
    const char* Entry;  // what the probe appends; "" for no entry
    int Error;          // errno of the identity request without an entry
};

void PrintTo(const DriveCase& Case, std::ostream* Out)
{
    *Out << Case.Name << " (serial \"" << Case.Serial << "\")";
}

std::string DriveCaseName(const ::testing::TestParamInfo<DriveCase>& Info)
{
    return CaseName(Info.index, Info.param.Name);
}

// The kernel hands over the drive's 20 serial bytes; qemu pads a shorter
// serial with spaces and cuts a longer one.
const DriveCase DriveCases[] = {
    { "full", "HWID0123456789ABCDEF", "HWID0123456789ABCDEF;", 0 },
    { "short", "SN42", "SN42                ;", 0 },
    { "leading", "   LEAD", "   LEAD             ;", 0 },
    { "empty", "", "                    ;", 0 },
    { "long", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST;", 0 },
    { "comma", "A,B", "A,B                 ;", 0 },
    // No ATA identify data: virtio-blk answers ENOTTY, virtio-scsi EINVAL.
    { "virtio", "VIRTIOBLK", "", ENOTTY },
    { "virtio-scsi", "VIRTIOSCSI", "", EINVAL },
};

std::string NodeOf(const DriveCase& Case)
{
    return std::string("/dev/hwid-vm/") + Case.Name;
}

std::string Environment(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value != nullptr ? Value : std::string();
}

class DriveProbe : public ::testing::TestWithParam<DriveCase> {
protected:
    void SetUp() override
    {
        struct stat Status;
        ASSERT_EQ(stat(NodeOf(GetParam()).c_str(), &Status), 0)
            << NodeOf(GetParam()) << ": " << std::strerror(errno) << " (made by tests/vm/guest.sh)";
        ASSERT_TRUE(S_ISBLK(Status.st_mode)) << NodeOf(GetParam()) << " is not a block device";
    }
};

TEST_P(DriveProbe, AppendsTheSerialAsTheKernelDeliversIt)
{
    ASSERT_EQ(geteuid(), 0u) << "run as root: the disk nodes are readable by root only";
    const int Before = OpenDescriptorCount();
    Kestrin::AnsiString SnLists("HDD: earlier;");
    EXPECT_EQ(GetSerialNumberByDevice(NodeOf(GetParam()), 0, SnLists), 0);
    EXPECT_EQ(SnLists, std::string("HDD: earlier;") + GetParam().Entry);
    EXPECT_EQ(OpenDescriptorCount(), Before) << "the node was left open";
}

// The request behind the entry, as `hwid probe` makes it: the same serial,
// or the identity request's own errno.
TEST_P(DriveProbe, RequestTellsWhatTheEntryShows)
{
    ASSERT_EQ(geteuid(), 0u) << "run as root: the disk nodes are readable by root only";
    std::string Serial;
    const hwid::ProbeOutcome Outcome = hwid::ProbeDriveSerial(NodeOf(GetParam()).c_str(), Serial);
    if (*GetParam().Entry != '\0') {
        ASSERT_TRUE(Outcome.Answered()) << "stopped with " << std::strerror(Outcome.Error);
        EXPECT_EQ(Serial + ";", GetParam().Entry);
    } else {
        EXPECT_EQ(Outcome.Step, hwid::ProbeStep::DriveIdentity);
        EXPECT_EQ(Outcome.Error, GetParam().Error) << std::strerror(Outcome.Error);
        EXPECT_EQ(Serial, "");
    }
}

TEST_P(DriveProbe, PositionInTheListDoesNotMatter)
{
    Kestrin::AnsiString First;
    Kestrin::AnsiString Last;
    GetSerialNumberByDevice(NodeOf(GetParam()), 0, First);
    GetSerialNumberByDevice(NodeOf(GetParam()), 5, Last);
    EXPECT_EQ(First, Last);
}

INSTANTIATE_TEST_SUITE_P(RootDisks, DriveProbe, ::testing::ValuesIn(DriveCases), DriveCaseName);

// The guest lays out /dev/hda.../dev/sdb (one disk behind two of them, two
// disks without identify data) and names eth0, eth1, wlan0 and wlan1.
TEST(RootRecord, ListsMacsThenDrivesInListOrder)
{
    ASSERT_EQ(geteuid(), 0u) << "run as root";
    const std::string Expected = Environment("HWID_VM_EXPECTED_RECORD");
    ASSERT_FALSE(Expected.empty()) << "HWID_VM_EXPECTED_RECORD is not set (tests/vm/guest.sh sets it)";
    EXPECT_EQ(hwid::BuildIdentityRecord(), Expected);
}

// The kernel's disk nodes are mode 0600: an unprivileged caller may open
// none of them, so every drive is missing and the MACs remain.
class UnprivilegedDriveProbe : public DriveProbe {
};

TEST_P(UnprivilegedDriveProbe, AppendsNothing)
{
    ASSERT_NE(geteuid(), 0u) << "run as an unprivileged user";
    ASSERT_NE(access(NodeOf(GetParam()).c_str(), R_OK), 0) << NodeOf(GetParam()) << " is readable";
    Kestrin::AnsiString SnLists("HDD: ");
    EXPECT_EQ(GetSerialNumberByDevice(NodeOf(GetParam()), 0, SnLists), 0);
    EXPECT_EQ(SnLists, "HDD: ");
    std::string Serial;
    const hwid::ProbeOutcome Outcome = hwid::ProbeDriveSerial(NodeOf(GetParam()).c_str(), Serial);
    EXPECT_EQ(Outcome.Step, hwid::ProbeStep::Open);
    EXPECT_EQ(Outcome.Error, EACCES) << std::strerror(Outcome.Error);
}

INSTANTIATE_TEST_SUITE_P(UnprivilegedDisks, UnprivilegedDriveProbe, ::testing::ValuesIn(DriveCases),
                         DriveCaseName);

TEST(UnprivilegedRecord, HasTheMacsAndNoDrives)
{
    ASSERT_NE(geteuid(), 0u) << "run as an unprivileged user";
    const std::string Expected = Environment("HWID_VM_EXPECTED_UNPRIVILEGED_RECORD");
    ASSERT_FALSE(Expected.empty()) << "HWID_VM_EXPECTED_UNPRIVILEGED_RECORD is not set";
    EXPECT_EQ(hwid::BuildIdentityRecord(), Expected);
}

}
