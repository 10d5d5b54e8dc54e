// Fuzz target for the identity decoder of `hwid decode` and `hwid match`.
// Input: arbitrary bytes, taken both as a plain record and as the
// hexadecimal text of an identity under a fixed key. Properties: nothing
// crashes; a rejected input gives a one-line reason; an accepted record is
// exactly what its parts print back to ("MAC: " + digits + ";" ... "HDD: " +
// serial + ";" ...), within the grammar's limits, and the parts compare as
// equal to themselves under every policy.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "hwid.h"
#include "record_match.h"
#include "record_parser.h"

namespace {

const std::string Key = "FUZZINGKEY1ABCDEFGH";

std::string Reassembled(const hwid::IdentityRecord& Record)
{
    std::string Plain = "MAC: ";
    for (const std::string& Mac : Record.Macs) {
        HWID_FUZZ_CHECK(Mac.size() == 17);
        for (std::size_t i = 0; i < Mac.size(); i += 3)
            Plain += Mac.substr(i, 2);
        Plain += ';';
    }
    Plain += "HDD: ";
    for (const std::string& Serial : Record.Serials) {
        HWID_FUZZ_CHECK(Serial.size() <= 20);
        Plain += Serial + ';';
    }
    return Plain;
}

void CheckAccepted(const hwid::IdentityRecord& Record)
{
    HWID_FUZZ_CHECK(Record.Macs.size() <= 4);
    HWID_FUZZ_CHECK(Record.Serials.size() <= 6);
    HWID_FUZZ_CHECK(Reassembled(Record) == Record.Plain);

    hwid::IdentityRecord Again;
    HWID_FUZZ_CHECK(hwid::ParseRecord(Record.Plain, Again).empty());
    HWID_FUZZ_CHECK(Again.Macs == Record.Macs && Again.Serials == Record.Serials);

    const bool HasParts = !Record.Macs.empty() || !Record.Serials.empty();
    for (hwid::MatchPolicy Policy : { hwid::MatchPolicy::Any, hwid::MatchPolicy::Most, hwid::MatchPolicy::All })
        HWID_FUZZ_CHECK(hwid::CompareRecords(Record, Again, Policy).Matches == HasParts);
}

void CheckRejected(const std::string& Reason)
{
    HWID_FUZZ_CHECK(Reason.find('\n') == std::string::npos);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Input(reinterpret_cast<const char*>(Data), Size);

    hwid::IdentityRecord Record;
    const std::string PlainReason = hwid::ParseRecord(Input, Record);
    if (PlainReason.empty()) {
        HWID_FUZZ_CHECK(Record.Plain == Input);
        CheckAccepted(Record);
        // What decodes as a record also decodes as the identity built from it.
        hwid::IdentityRecord Decoded;
        HWID_FUZZ_CHECK(hwid::DecodeIdentity(EncodeToHex(EncodeKey(Input, Key)), Key, Decoded).empty());
        HWID_FUZZ_CHECK(Decoded.Plain == Input);
    } else {
        CheckRejected(PlainReason);
        HWID_FUZZ_CHECK(Record.Plain.empty() && Record.Macs.empty() && Record.Serials.empty());
    }

    hwid::IdentityRecord FromHex;
    const std::string HexReason = hwid::DecodeIdentity(Input, Key, FromHex);
    if (HexReason.empty()) {
        CheckAccepted(FromHex);
        HWID_FUZZ_CHECK(EncodeToHex(EncodeKey(FromHex.Plain, Key)) == Input);
    } else {
        CheckRejected(HexReason);
    }
    return 0;
}
