// Fuzz target for the machine identity's decoder, matching and composition.
// Input: arbitrary bytes, taken as the text of an identity, as two texts
// split at the first line end, and as raw parts to compose. Properties:
// nothing crashes; a rejected text gives a one-line reason and an empty
// identity; an accepted one holds only characters safe in JSON, URLs and
// headers, is exactly what its parts print back to, keeps the format's
// bounds and matches itself under every policy when it has parts; a
// comparison accounts for every part of both sides; and whatever parts are
// composed, the text decodes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "identity_match.h"
#include "identity_parser.h"
#include "machine_identity.h"

namespace {

namespace format = hwid::identity_format;

const std::string Key = "a fixed key for the fuzz target";

std::size_t CountParts(const hwid::MachineIdentity& Identity)
{
    std::size_t Count = 0;
    for (const std::vector<std::string>& Parts : Identity.Parts)
        Count += Parts.size();
    return Count;
}

void CheckAccepted(const hwid::MachineIdentity& Identity)
{
    std::string Text = format::Prefix;
    for (std::size_t k = 0; k < format::KindCount; ++k) {
        HWID_FUZZ_CHECK(Identity.Parts[k].size() <= format::KindMaxParts[k]);
        for (const std::string& Hash : Identity.Parts[k])
            Text.append(1, format::PartSeparator).append(1, format::KindLetters[k])
                .append(1, format::KindSeparator).append(Hash);
    }
    HWID_FUZZ_CHECK(Text == Identity.Text);
    for (char c : Identity.Text.substr(format::PrefixLength))
        HWID_FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= '2' && c <= '7') || c == '.' || c == '-');

    const bool HasParts = CountParts(Identity) != 0;
    for (const char* Name : { "any", "two", "most", "all", "1" }) {
        hwid::IdentityPolicy Policy;
        HWID_FUZZ_CHECK(hwid::ParseIdentityPolicy(Name, Policy).empty());
        const bool Enough = Policy.Kind != hwid::IdentityPolicy::AtLeast || CountParts(Identity) >= Policy.Count;
        HWID_FUZZ_CHECK(hwid::CompareIdentities(Identity, Identity, Policy).Matches == (HasParts && Enough));
    }
}

// Decodes Text; on failure checks the reason and returns false.
bool Decode(const std::string& Text, hwid::MachineIdentity& Identity)
{
    const std::string Reason = hwid::ParseMachineIdentity(Text, Identity);
    if (Reason.empty()) {
        CheckAccepted(Identity);
        return true;
    }
    HWID_FUZZ_CHECK(!Reason.empty() && Reason.find('\n') == std::string::npos);
    HWID_FUZZ_CHECK(Identity.Text.empty() && CountParts(Identity) == 0);
    return false;
}

void CheckComparison(const hwid::MachineIdentity& A, const hwid::MachineIdentity& B)
{
    hwid::IdentityPolicy Most;
    const hwid::IdentityComparison Comparison = hwid::CompareIdentities(A, B, Most);
    for (std::size_t k = 0; k < format::KindCount; ++k) {
        HWID_FUZZ_CHECK(Comparison.Equal[k].size() + Comparison.Missing[k].size() == A.Parts[k].size());
        HWID_FUZZ_CHECK(Comparison.Equal[k].size() + Comparison.Added[k].size() == B.Parts[k].size());
    }
    HWID_FUZZ_CHECK(Comparison.Found <= Comparison.PartsOfA && Comparison.PartsOfA == CountParts(A));
}

// Raw parts from the input: each line is a part, its first byte choosing
// the kind and the rest its value.
std::vector<hwid::RawPart> RawParts(const std::string& Input)
{
    std::vector<hwid::RawPart> Parts;
    std::size_t Start = 0;
    while (Start < Input.size()) {
        std::size_t End = Input.find('\n', Start);
        if (End == std::string::npos)
            End = Input.size();
        if (End > Start) {
            const unsigned Kind = static_cast<unsigned char>(Input[Start]) % format::KindCount;
            Parts.push_back(hwid::RawPart{ static_cast<hwid::PartKind>(Kind), Input.substr(Start + 1, End - Start - 1) });
        }
        Start = End + 1;
    }
    return Parts;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Input(reinterpret_cast<const char*>(Data), Size);

    hwid::MachineIdentity Whole;
    Decode(Input, Whole);

    const std::size_t LineEnd = Input.find('\n');
    hwid::MachineIdentity A, B;
    if (LineEnd != std::string::npos && Decode(Input.substr(0, LineEnd), A) && Decode(Input.substr(LineEnd + 1), B)) {
        CheckComparison(A, B);
        CheckComparison(B, A);
    }

    std::string Composed;
    const std::string Reason = hwid::ComposeMachineIdentity(RawParts(Input), Key, Composed);
    if (Reason.empty()) {
        hwid::MachineIdentity Decoded;
        HWID_FUZZ_CHECK(Decode(Composed, Decoded));
    } else {
        HWID_FUZZ_CHECK(Composed.empty() && Reason.find('\n') == std::string::npos);
    }
    return 0;
}
