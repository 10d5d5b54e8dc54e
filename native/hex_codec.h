// The hexadecimal codec behind EncodeToHex and DecodeFromHex: a portable
// path, and vector paths (SSE2, AVX2) that the dispatchers EncodeHex and
// DecodeHex pick at each call from what the processor supports. An i686
// build cannot assume SSE2, so nothing here relies on the compiler's target
// flags; the choice is a read of the CPU description that the compiler's
// runtime fills in once at load time, and no other state is kept. Every path
// gives the same bytes; the tests compare them with one another.
#ifndef HWID_HEX_CODEC_H
#define HWID_HEX_CODEC_H

#include <cstddef>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define HWID_HEX_X86 1
#endif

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
inline void EncodePortable(const unsigned char* In, std::size_t Length, char* Out)
{
    for (std::size_t i = 0; i < Length; ++i)
        std::memcpy(Out + 2 * i, DigitPairs + 2 * In[i], 2);
}

// Out receives (Length + 1) / 2 bytes; an odd last character is paired with
// a missing one, which counts as a character outside the alphabet.
inline void DecodePortable(const char* In, std::size_t Length, unsigned char* Out)
{
    const unsigned char* Text = reinterpret_cast<const unsigned char*>(In);
    std::size_t i = 0;
    for (; i + 1 < Length; i += 2)
        Out[i / 2] = JoinDigits(DigitValues[Text[i]], DigitValues[Text[i + 1]]);
    if (i < Length)
        Out[i / 2] = JoinDigits(DigitValues[Text[i]], 255);
}

#ifdef HWID_HEX_X86

// The vector paths handle whole blocks and leave the tail to the portable
// path.

__attribute__((target("sse2"))) inline __m128i AsciiDigitsSse2(__m128i Nibbles)
{
    // '0' + n, and 7 more from 10 on, where 'A' follows '9' + 7.
    const __m128i Letters = _mm_and_si128(_mm_cmpgt_epi8(Nibbles, _mm_set1_epi8(9)), _mm_set1_epi8(7));
    return _mm_add_epi8(_mm_add_epi8(Nibbles, _mm_set1_epi8('0')), Letters);
}

__attribute__((target("sse2"))) inline void EncodeSse2(const unsigned char* In, std::size_t Length, char* Out)
{
    const __m128i LowNibble = _mm_set1_epi8(0x0F);
    std::size_t i = 0;
    for (; i + 16 <= Length; i += 16) {
        const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + i));
        const __m128i High = AsciiDigitsSse2(_mm_and_si128(_mm_srli_epi16(Bytes, 4), LowNibble));
        const __m128i Low = AsciiDigitsSse2(_mm_and_si128(Bytes, LowNibble));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 2 * i), _mm_unpacklo_epi8(High, Low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 2 * i + 16), _mm_unpackhi_epi8(High, Low));
    }
    EncodePortable(In + i, Length - i, Out + 2 * i);
}

// Character values as in DigitValues, 16 at a time.
__attribute__((target("sse2"))) inline __m128i DigitValuesSse2(__m128i Text)
{
    const __m128i FromDigit = _mm_sub_epi8(Text, _mm_set1_epi8('0'));
    const __m128i IsDigit = _mm_cmpeq_epi8(_mm_min_epu8(FromDigit, _mm_set1_epi8(9)), FromDigit);
    const __m128i FromLetter = _mm_sub_epi8(Text, _mm_set1_epi8('A'));
    const __m128i IsLetter = _mm_cmpeq_epi8(_mm_min_epu8(FromLetter, _mm_set1_epi8(5)), FromLetter);
    const __m128i Value = _mm_or_si128(_mm_and_si128(IsDigit, FromDigit),
                                       _mm_and_si128(IsLetter, _mm_add_epi8(FromLetter, _mm_set1_epi8(10))));
    // Neither a digit nor a letter of the alphabet: 255.
    return _mm_or_si128(Value, _mm_xor_si128(_mm_or_si128(IsDigit, IsLetter), _mm_set1_epi8(-1)));
}

// Joins the character values of 8 pairs, held as 16-bit lanes (first value
// in the low byte), into 16-bit lanes of the output bytes.
__attribute__((target("sse2"))) inline __m128i JoinPairsSse2(__m128i Values)
{
    const __m128i High = _mm_and_si128(_mm_slli_epi16(Values, 4), _mm_set1_epi16(0x00F0));
    return _mm_or_si128(High, _mm_srli_epi16(Values, 8));
}

__attribute__((target("sse2"))) inline void DecodeSse2(const char* In, std::size_t Length, unsigned char* Out)
{
    std::size_t i = 0;
    for (; i + 32 <= Length; i += 32) {
        const __m128i First = DigitValuesSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(In + i)));
        const __m128i Second = DigitValuesSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(In + i + 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i / 2),
                         _mm_packus_epi16(JoinPairsSse2(First), JoinPairsSse2(Second)));
    }
    DecodePortable(In + i, Length - i, Out + i / 2);
}

__attribute__((target("avx2"))) inline void EncodeAvx2(const unsigned char* In, std::size_t Length, char* Out)
{
    const __m256i Alphabet = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C',
                                              'D', 'E', 'F', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                                              'A', 'B', 'C', 'D', 'E', 'F');
    const __m256i LowNibble = _mm256_set1_epi16(0x000F);
    std::size_t i = 0;
    for (; i + 16 <= Length; i += 16) {
        // Each byte widened to 16 bits, then its high nibble in the low
        // byte and its low nibble in the high byte: one table lookup gives
        // both digits in output order, with no shuffles across the halves.
        const __m256i Words = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(In + i)));
        const __m256i Nibbles = _mm256_or_si256(_mm256_srli_epi16(Words, 4),
                                                _mm256_slli_epi16(_mm256_and_si256(Words, LowNibble), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + 2 * i), _mm256_shuffle_epi8(Alphabet, Nibbles));
    }
    EncodePortable(In + i, Length - i, Out + 2 * i);
}

__attribute__((target("avx2"))) inline __m256i DigitValuesAvx2(__m256i Text)
{
    const __m256i FromDigit = _mm256_sub_epi8(Text, _mm256_set1_epi8('0'));
    const __m256i IsDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(FromDigit, _mm256_set1_epi8(9)), FromDigit);
    const __m256i FromLetter = _mm256_sub_epi8(Text, _mm256_set1_epi8('A'));
    const __m256i IsLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(FromLetter, _mm256_set1_epi8(5)), FromLetter);
    const __m256i Value = _mm256_or_si256(_mm256_and_si256(IsDigit, FromDigit),
                                          _mm256_and_si256(IsLetter, _mm256_add_epi8(FromLetter, _mm256_set1_epi8(10))));
    return _mm256_or_si256(Value, _mm256_xor_si256(_mm256_or_si256(IsDigit, IsLetter), _mm256_set1_epi8(-1)));
}

__attribute__((target("avx2"))) inline __m256i JoinPairsAvx2(__m256i Values)
{
    const __m256i High = _mm256_and_si256(_mm256_slli_epi16(Values, 4), _mm256_set1_epi16(0x00F0));
    return _mm256_or_si256(High, _mm256_srli_epi16(Values, 8));
}

__attribute__((target("avx2"))) inline void DecodeAvx2(const char* In, std::size_t Length, unsigned char* Out)
{
    std::size_t i = 0;
    for (; i + 64 <= Length; i += 64) {
        const __m256i First = DigitValuesAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + i)));
        const __m256i Second = DigitValuesAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + i + 32)));
        // The pack works within each 128-bit half; the permute restores the
        // order of the four 8-byte quarters.
        const __m256i Packed = _mm256_packus_epi16(JoinPairsAvx2(First), JoinPairsAvx2(Second));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + i / 2), _mm256_permute4x64_epi64(Packed, 0xD8));
    }
    DecodePortable(In + i, Length - i, Out + i / 2);
}

#endif

// Out receives 2 * Length characters.
inline void EncodeHex(const unsigned char* In, std::size_t Length, char* Out)
{
#ifdef HWID_HEX_X86
    if (Length >= 16 && __builtin_cpu_supports("avx2"))
        return EncodeAvx2(In, Length, Out);
    if (Length >= 16 && __builtin_cpu_supports("sse2"))
        return EncodeSse2(In, Length, Out);
#endif
    EncodePortable(In, Length, Out);
}

// Out receives (Length + 1) / 2 bytes.
inline void DecodeHex(const char* In, std::size_t Length, unsigned char* Out)
{
#ifdef HWID_HEX_X86
    if (Length >= 64 && __builtin_cpu_supports("avx2"))
        return DecodeAvx2(In, Length, Out);
    if (Length >= 32 && __builtin_cpu_supports("sse2"))
        return DecodeSse2(In, Length, Out);
#endif
    DecodePortable(In, Length, Out);
}

}
}

#endif
