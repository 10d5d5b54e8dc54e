// HMAC-SHA-256 through Mbed TLS's message-digest layer, which takes keys of
// any length (RFC 2104: a key longer than the block is hashed first).
#include "part_hash.h"

#include <mbedtls/md.h>

namespace hwid {

bool HmacSha256(const unsigned char* Key, std::size_t KeyLength, const unsigned char* Message,
                std::size_t MessageLength, unsigned char (&Mac)[HmacSha256Bytes])
{
    const mbedtls_md_info_t* Sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
    // The only failures left once the digest is known are an allocation
    // failure of the state and bad input data, which a valid pointer and
    // length cannot be.
    return Sha256 != nullptr && mbedtls_md_hmac(Sha256, Key, KeyLength, Message, MessageLength, Mac) == 0;
}

}
