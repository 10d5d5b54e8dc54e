// Names for the cases of a parameterised GoogleTest suite: the case's
// number, then the letters and digits of a text that tells it apart
// ("3_proc_self_status"; "1_empty", or "4_x2F" for a text of punctuation
// only, spelt in hexadecimal), so that a failing case reads as what it tests
// rather than as the bytes of its parameter. The number keeps names unique.
#ifndef HWID_TEST_CASE_NAME_H
#define HWID_TEST_CASE_NAME_H

#include <cstddef>
#include <string>

inline std::string CaseName(std::size_t Index, const std::string& Text)
{
    const std::size_t MaxTextLength = 40;
    std::string Words;   // the letters and digits, each other run as one "_"
    for (const char c : Text) {
        if (Words.size() >= MaxTextLength)
            break;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            Words += c;
        else if (!Words.empty() && Words.back() != '_')
            Words += '_';
    }
    if (!Words.empty() && Words.back() == '_')
        Words.pop_back();
    if (Words.empty() && Text.empty())
        Words = "empty";
    if (Words.empty()) {
        Words = "x";
        for (const unsigned char c : Text.substr(0, MaxTextLength / 2)) {
            Words += "0123456789ABCDEF"[c >> 4];
            Words += "0123456789ABCDEF"[c & 15];
        }
    }
    return std::to_string(Index) + "_" + Words;
}

#endif
