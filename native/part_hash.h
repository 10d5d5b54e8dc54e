// HMAC-SHA-256, the keyed hash of each part of the machine identity, from
// Mbed TLS (linked statically: see cmake/HwidMbedCrypto.cmake).
#ifndef HWID_PART_HASH_H
#define HWID_PART_HASH_H

#include <cstddef>

namespace hwid {

constexpr std::size_t HmacSha256Bytes = 32;

// Writes HMAC-SHA-256(Key, Message) to Mac. Returns false only when Mbed
// TLS cannot get memory for its state; Mac is then left as it was.
bool HmacSha256(const unsigned char* Key, std::size_t KeyLength, const unsigned char* Message,
                std::size_t MessageLength, unsigned char (&Mac)[HmacSha256Bytes]);

}

#endif
