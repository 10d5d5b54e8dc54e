// Fuzz target for the hexadecimal codec. For any bytes x:
//   EncodeToHex(x) is 2|x| characters, all of "0123456789ABCDEF", and
//   DecodeFromHex gives x back;
// and x read as hexadecimal text decodes to one byte per started pair,
// each byte as the digit positions say (a non-digit counts as 255).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "hwid.h"

namespace {

const char Digits[] = "0123456789ABCDEF";

unsigned DigitValue(std::string::size_type Index, const std::string& Text)
{
    if (Index >= Text.size())
        return 255;
    const std::string::size_type Position = std::string(Digits).find(Text[Index]);
    return Position == std::string::npos ? 255 : static_cast<unsigned>(Position);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Input(reinterpret_cast<const char*>(Data), Size);

    const std::string Hex = EncodeToHex(Input);
    HWID_FUZZ_CHECK(Hex.size() == 2 * Input.size());
    HWID_FUZZ_CHECK(Hex.find_first_not_of(Digits) == std::string::npos);
    HWID_FUZZ_CHECK(DecodeFromHex(Hex) == Input);

    const std::string Decoded = DecodeFromHex(Input);
    HWID_FUZZ_CHECK(Decoded.size() == (Input.size() + 1) / 2);
    for (std::string::size_type i = 0; i < Decoded.size(); ++i) {
        const unsigned High = DigitValue(2 * i, Input);
        const unsigned Low = DigitValue(2 * i + 1, Input);
        HWID_FUZZ_CHECK(static_cast<unsigned char>(Decoded[i]) == (((High * 16) & 255) | Low));
    }
    return 0;
}
