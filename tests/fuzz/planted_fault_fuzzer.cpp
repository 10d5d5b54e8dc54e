// A fuzz target with a planted broken property (no input may hold the
// bytes "hwid"), which libFuzzer finds within a second: the bounded run
// of it must fail, which shows that run-fuzzer.sh reports what it finds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    HWID_FUZZ_CHECK(Input.find("hwid") == std::string::npos);
    return 0;
}
