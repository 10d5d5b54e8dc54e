// The one rule by which the hwid tool writes bytes that it did not choose,
// for the terminal and for JSON alike: printable ASCII stays as it is, a
// backslash (and, where asked, a double quote) gets a backslash in front,
// and every other byte becomes an escape and two hexadecimal digits, so that
// no control sequence from a value reaches the reader's terminal.
#ifndef HWID_TOOLS_BYTE_ESCAPE_H
#define HWID_TOOLS_BYTE_ESCAPE_H

#include <string>

#include "hex_codec.h"

namespace hwid {

// Appends Bytes to Out, each byte outside printable ASCII as ByteEscape
// ("\\x" or "\\u00") and its two digits.
inline void AppendEscaped(std::string& Out, const std::string& Bytes, const char* ByteEscape,
                          bool EscapeQuotes)
{
    for (char c : Bytes) {
        const unsigned char Byte = static_cast<unsigned char>(c);
        if (c == '\\' || (EscapeQuotes && c == '"')) {
            Out.push_back('\\');
            Out.push_back(c);
        } else if (Byte < 0x20 || Byte >= 0x7F) {
            Out.append(ByteEscape);
            Out.append(hex::DigitPairs + 2 * Byte, 2);
        } else {
            Out.push_back(c);
        }
    }
}

// Bytes in double quotes, with '"' and '\\' and the bytes outside printable
// ASCII escaped.
inline std::string QuotedWith(const std::string& Bytes, const char* ByteEscape)
{
    std::string Result("\"");
    AppendEscaped(Result, Bytes, ByteEscape, true);
    Result.push_back('"');
    return Result;
}

}

#endif
