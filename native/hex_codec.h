// The hexadecimal codec behind EncodeToHex, DecodeFromHex and the MAC
// texts of the identity record: a table of digit pairs to encode, a table of
// digit values to decode. The library's inputs are at most a record long
// (MaxRecordLength in record_format.h), where the codec is a fraction of a
// percent of an identity call; vector paths measured no gain there worth
// their code.
#ifndef HWID_HEX_CODEC_H
#define HWID_HEX_CODEC_H

#include <cstddef>
#include <cstring>

namespace hwid {
namespace hex {

// "00" "01" ... "FF": the two digits of every byte value, high nibble first.
#define HWID_HEX_ROW(h) \
    h "0" h "1" h "2" h "3" h "4" h "5" h "6" h "7" h "8" h "9" h "A" h "B" h "C" h "D" h "E" h "F"
const char DigitPairs[] =
    HWID_HEX_ROW("0") HWID_HEX_ROW("1") HWID_HEX_ROW("2") HWID_HEX_ROW("3")
    HWID_HEX_ROW("4") HWID_HEX_ROW("5") HWID_HEX_ROW("6") HWID_HEX_ROW("7")
    HWID_HEX_ROW("8") HWID_HEX_ROW("9") HWID_HEX_ROW("A") HWID_HEX_ROW("B")
    HWID_HEX_ROW("C") HWID_HEX_ROW("D") HWID_HEX_ROW("E") HWID_HEX_ROW("F");
#undef HWID_HEX_ROW

// Position of each character in "0123456789ABCDEF"; 255 for every other
// character, lower-case digits included.
const unsigned char DigitValues[256] = {
#define HWID_HEX_NONE16 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255
    HWID_HEX_NONE16, HWID_HEX_NONE16, HWID_HEX_NONE16,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255, 255, 255, 255, 255, 255,        // '0'..'9'
    255, 10, 11, 12, 13, 14, 15, 255, 255, 255, 255, 255, 255, 255, 255, 255, // 'A'..'F'
    HWID_HEX_NONE16, HWID_HEX_NONE16, HWID_HEX_NONE16, HWID_HEX_NONE16, HWID_HEX_NONE16,
    HWID_HEX_NONE16, HWID_HEX_NONE16, HWID_HEX_NONE16, HWID_HEX_NONE16, HWID_HEX_NONE16,
    HWID_HEX_NONE16,
#undef HWID_HEX_NONE16
};

// One output byte from two character values: 255 as the first makes the
// high nibble F, 255 as the second makes the whole byte FF.
inline unsigned char JoinDigits(unsigned High, unsigned Low)
{
    return static_cast<unsigned char>(((High << 4) & 0xF0) | Low);
}

// Out receives 2 * Length characters.
inline void EncodeHex(const unsigned char* In, std::size_t Length, char* Out)
{
    for (std::size_t i = 0; i < Length; ++i)
        std::memcpy(Out + 2 * i, DigitPairs + 2 * In[i], 2);
}

// Out receives (Length + 1) / 2 bytes; an odd last character is paired with
// a missing one, which counts as a character outside the alphabet.
inline void DecodeHex(const char* In, std::size_t Length, unsigned char* Out)
{
    const unsigned char* Text = reinterpret_cast<const unsigned char*>(In);
    std::size_t i = 0;
    for (; i + 1 < Length; i += 2)
        Out[i / 2] = JoinDigits(DigitValues[Text[i]], DigitValues[Text[i + 1]]);
    if (i < Length)
        Out[i / 2] = JoinDigits(DigitValues[Text[i]], 255);
}

}
}

#endif
