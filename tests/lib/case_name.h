// Names for the cases of a parameterised GoogleTest suite: the case's
// number, then the letters and digits of a text that tells it apart
// ("3_proc_self_status", "1_empty"), so that a failing case reads as what it
// tests rather than as the bytes of its parameter. The number keeps names
// unique.
#ifndef HWID_TEST_CASE_NAME_H
#define HWID_TEST_CASE_NAME_H

#include <cstddef>
#include <string>

inline std::string CaseName(std::size_t Index, const std::string& Text)
{
    const std::size_t MaxTextLength = 40;
    const std::string Number = std::to_string(Index) + "_";
    std::string Name = Number;
    for (const char c : Text) {
        if (Name.size() > MaxTextLength)
            break;
        const bool Alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (Alphanumeric)
            Name += c;
        else if (Name.back() != '_')
            Name += '_';
    }
    if (Name == Number)
        return Number + "empty";
    if (Name.back() == '_')
        Name.pop_back();
    return Name;
}

#endif
