// The console writers: exactly the bytes asked for reach standard output.
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "hwid.h"

namespace {

struct WriterCase {
    bool Hex;
    std::string Input;
    std::string Written;
};

class WriterTest : public testing::TestWithParam<WriterCase> {};

TEST_P(WriterTest, WritesAndFlushes)
{
    const WriterCase& c = GetParam();
    testing::internal::CaptureStdout();
    const bool Result = c.Hex ? SendInfo(c.Input) : SendInfoRaw(c.Input);
    // Captured output is read from the file descriptor, so only what was
    // flushed is seen.
    const std::string Written = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Result);
    EXPECT_EQ(Written, c.Written);
}

INSTANTIATE_TEST_SUITE_P(Texts, WriterTest, testing::Values(
    WriterCase{ true, "", "" },
    WriterCase{ true, "abc", "616263" },
    WriterCase{ true, std::string("\0\xff\x0a", 3), "00FF0A" },
    WriterCase{ false, "", "" },
    WriterCase{ false, "abc", "abc" },
    WriterCase{ false, std::string("a\0b\n", 4), std::string("a\0b\n", 4) }),
    [](const testing::TestParamInfo<WriterCase>& Info) {
        return CaseName(Info.index, (Info.param.Hex ? "hex " : "raw ") + EncodeToHex(Info.param.Input));
    });

}
