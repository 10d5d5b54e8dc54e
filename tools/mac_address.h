// How the hwid tool writes a MAC address, AA:BB:CC:DD:EE:FF, whether it
// comes from a record or from a probe: the library's digits, in pairs.
#ifndef HWID_TOOLS_MAC_ADDRESS_H
#define HWID_TOOLS_MAC_ADDRESS_H

#include <cstddef>
#include <string>

#include "hwid.h"

namespace hwid {

// "AA:BB:CC:DD:EE:FF" from the address's digits, "AABBCCDDEEFF".
inline std::string FormatMac(const std::string& Digits)
{
    std::string Result;
    for (std::string::size_type i = 0; i < Digits.size(); i += 2) {
        if (i != 0)
            Result.push_back(':');
        Result.append(Digits, i, 2);
    }
    return Result;
}

// The same from the address's bytes.
inline std::string FormatMacBytes(const unsigned char* Bytes, std::size_t Length)
{
    return FormatMac(EncodeToHex(std::string(reinterpret_cast<const char*>(Bytes), Length)));
}

}

#endif
