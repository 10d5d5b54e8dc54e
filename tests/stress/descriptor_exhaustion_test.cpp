// The probes with every descriptor of the process in use: socket() and
// open() fail, so nothing is appended and nothing crashes; once descriptors
// are free again the probes answer as before and none was left open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "fd_count.h"
#include "hwid.h"
#include "identity_record.h"

namespace {

// Lowers the descriptor limit and fills every free slot below it with
// /dev/null; gives both back on destruction.
class AllDescriptorsTaken {
public:
    AllDescriptorsTaken()
    {
        getrlimit(RLIMIT_NOFILE, &Saved);
        struct rlimit Low = Saved;
        Low.rlim_cur = static_cast<rlim_t>(OpenDescriptorCount()) + 32;
        setrlimit(RLIMIT_NOFILE, &Low);
        for (;;) {
            const int Fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (Fd < 0)
                break;
            Held.push_back(Fd);
        }
    }
    ~AllDescriptorsTaken()
    {
        for (int Fd : Held)
            close(Fd);
        setrlimit(RLIMIT_NOFILE, &Saved);
    }
    size_t Count() const { return Held.size(); }

private:
    struct rlimit Saved;
    std::vector<int> Held;
};

// The loopback interface answers SIOCGIFHWADDR in every namespace, with
// an all-zero address.
char Loopback[] = "lo";

}

TEST(DescriptorExhaustion, ProbesAppendNothingAndLeakNothing)
{
    std::string Before;
    GetMacAddresByDevice(Loopback, Before);
    ASSERT_EQ(Before, "000000000000;") << "the loopback interface must answer when descriptors are free";
    const int OpenBefore = OpenDescriptorCount();

    {
        AllDescriptorsTaken Taken;
        ASSERT_GT(Taken.Count(), 0u);
        const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
        const int SocketErrno = errno;
        ASSERT_LT(Socket, 0) << "a descriptor is still free";
        ASSERT_EQ(SocketErrno, EMFILE);
        ASSERT_LT(open("/dev/null", O_RDONLY), 0);

        std::string MacList("kept;");
        GetMacAddresByDevice(Loopback, MacList);
        GetMacAddres(MacList);
        EXPECT_EQ(MacList, "kept;");

        std::string SnLists("kept;");
        for (const char* Node : { "/dev/null", "/dev/sda", "/dev/hda" })
            GetSerialNumberByDevice(Node, 0, SnLists);
        EXPECT_EQ(SnLists, "kept;");

        EXPECT_EQ(hwid::BuildIdentityRecord(), "MAC: HDD: ");

        char* Bare = getMacList();
        ASSERT_NE(Bare, nullptr);
        EXPECT_STREQ(Bare, "");
        free(Bare);
    }

    EXPECT_EQ(OpenDescriptorCount(), OpenBefore);
    std::string After;
    GetMacAddresByDevice(Loopback, After);
    EXPECT_EQ(After, "000000000000;");
}
