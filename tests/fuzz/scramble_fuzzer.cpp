// Fuzz target for the scrambling. The first byte chooses a key length
// (1 to 32), the next bytes are the key, the rest the data. For any data
// and non-empty key: EncodeKey keeps the length, XORs each byte with the
// key byte at its position modulo the key length, is its own inverse, and
// DecodeKey gives the same result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "hwid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return 0;
    const size_t KeyLength = 1 + Data[0] % 32;
    if (Size < 1 + KeyLength)
        return 0;
    const std::string Key(reinterpret_cast<const char*>(Data + 1), KeyLength);
    const std::string Text(reinterpret_cast<const char*>(Data + 1 + KeyLength), Size - 1 - KeyLength);

    const std::string Scrambled = EncodeKey(Text, Key);
    HWID_FUZZ_CHECK(Scrambled.size() == Text.size());
    for (std::string::size_type i = 0; i < Text.size(); ++i)
        HWID_FUZZ_CHECK(Scrambled[i] == static_cast<char>(Text[i] ^ Key[i % Key.size()]));
    HWID_FUZZ_CHECK(EncodeKey(Scrambled, Key) == Text);
    HWID_FUZZ_CHECK(DecodeKey(Text, Key) == Scrambled);
    HWID_FUZZ_CHECK(DecodeKey(Scrambled, Key) == Text);
    return 0;
}
