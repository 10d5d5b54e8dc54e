// Fuzz target for the delimited-word utilities. Input: one byte choosing
// the delimiter length (1 to 4), the delimiter, four bytes of a position,
// then the text. Properties: the WordsCount words, ExtractWord at
// positions 0 to count - 1, joined with the delimiter give back the text;
// no word holds the delimiter; any other position, negative or past the
// last word, gives an empty word.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "hwid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const size_t DelimiterLength = 1 + Data[0] % 4;
    if (Size < 1 + DelimiterLength + 4)
        return 0;
    const std::string Delimiter(reinterpret_cast<const char*>(Data + 1), DelimiterLength);
    int32_t Position;
    std::memcpy(&Position, Data + 1 + DelimiterLength, sizeof Position);
    const size_t TextStart = 1 + DelimiterLength + 4;
    const std::string Text(reinterpret_cast<const char*>(Data + TextStart), Size - TextStart);

    Kestrin::AnsiStringUtils Util;
    const int Count = Util.WordsCount(Text, Delimiter);
    HWID_FUZZ_CHECK(Count >= 1);

    std::vector<std::string> Words;
    std::string Joined;
    for (int i = 0; i < Count; ++i) {
        Words.push_back(Util.ExtractWord(Text, i, Delimiter));
        HWID_FUZZ_CHECK(Words.back().find(Delimiter) == std::string::npos);
        if (i > 0)
            Joined += Delimiter;
        Joined += Words.back();
    }
    HWID_FUZZ_CHECK(Joined == Text);

    const std::string Word = Util.ExtractWord(Text, Position, Delimiter);
    if (Position >= 0 && Position < Count)
        HWID_FUZZ_CHECK(Word == Words[Position]);
    else
        HWID_FUZZ_CHECK(Word.empty());
    return 0;
}
