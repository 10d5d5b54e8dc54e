// The machine identity's composition: validation of the key and the parts,
// the keyed hash of each part, and the canonical text.
#include "machine_identity.h"

#include <algorithm>
#include <new>

#include "part_hash.h"

namespace hwid {

namespace {

using namespace identity_format;

const std::size_t NetworkAddressBytes = 6;

// Base32 of RFC 4648 in the table's alphabet, without padding: the bits
// are read five at a time from the first byte's high bit, and the last
// character is filled with zero bits.
std::string EncodeBase32(const unsigned char* Bytes, std::size_t Length)
{
    std::string Text;
    Text.reserve((8 * Length + 4) / 5);
    unsigned Buffer = 0, Bits = 0;
    for (std::size_t i = 0; i < Length; ++i) {
        Buffer = (Buffer << 8) | Bytes[i];
        Bits += 8;
        while (Bits >= 5) {
            Bits -= 5;
            Text.push_back(Base32Alphabet[(Buffer >> Bits) & 31]);
        }
    }
    if (Bits > 0)
        Text.push_back(Base32Alphabet[(Buffer << (5 - Bits)) & 31]);
    return Text;
}

std::string CheckPart(const RawPart& Part, std::size_t Index)
{
    const unsigned Kind = static_cast<unsigned>(Part.Kind);
    const std::string Where = "part " + std::to_string(Index + 1);
    if (Kind >= KindCount)
        return Where + ": no such kind of part";
    if (Part.Kind == PartKind::NetworkAddress && Part.Value.size() != NetworkAddressBytes)
        return Where + " (network address): " + std::to_string(Part.Value.size())
            + " bytes, but an address has 6";
    if (Part.Value.empty())
        return Where + " (" + KindNames[Kind] + "): empty";
    return std::string();
}

}

std::string ComposeMachineIdentity(const std::vector<RawPart>& Parts, const std::string& Key, std::string& Text)
{
    Text.clear();
    if (Key.size() < MinKeyBytes || Key.size() > MaxKeyBytes)
        return "bad application key: " + std::to_string(Key.size()) + " bytes, but a key has "
            + std::to_string(MinKeyBytes) + " to " + std::to_string(MaxKeyBytes);

    std::vector<std::string> Hashes[KindCount];
    std::string Message;
    for (std::size_t i = 0; i < Parts.size(); ++i) {
        const RawPart& Part = Parts[i];
        std::string Error = CheckPart(Part, i);
        if (!Error.empty())
            return Error;
        const unsigned Kind = static_cast<unsigned>(Part.Kind);
        Message.assign(1, KindLetters[Kind]);
        Message.push_back('\0');
        Message.append(Part.Value);
        unsigned char Mac[HmacSha256Bytes];
        if (!HmacSha256(reinterpret_cast<const unsigned char*>(Key.data()), Key.size(),
                        reinterpret_cast<const unsigned char*>(Message.data()), Message.size(), Mac))
            throw std::bad_alloc();
        Hashes[Kind].push_back(EncodeBase32(Mac, HashBytes));
    }

    std::string Result(Prefix);
    Result.reserve(MaxTextLength);
    for (unsigned Kind = 0; Kind < KindCount; ++Kind) {
        std::vector<std::string>& Kept = Hashes[Kind];
        std::sort(Kept.begin(), Kept.end());
        Kept.erase(std::unique(Kept.begin(), Kept.end()), Kept.end());
        if (Kept.size() > KindMaxParts[Kind])
            Kept.resize(KindMaxParts[Kind]);
        for (const std::string& Hash : Kept)
            Result.append(1, PartSeparator).append(1, KindLetters[Kind]).append(1, KindSeparator).append(Hash);
    }
    Text.swap(Result);
    return std::string();
}

}
