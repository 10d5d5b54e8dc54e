// Uses libhwid as an installed library: the MAC list and a codec round trip.
#include <hwid.h>

#include <cstdio>
#include <cstdlib>

int main() {
    char* Macs = getMacList();
    if (Macs == nullptr) {
        return 1;
    }
    std::printf("macs: %s\n", Macs);
    std::free(Macs);  // getMacList's text is the caller's

    const Kestrin::AnsiString Record = "MAC: HDD: ";
    const Kestrin::AnsiString Key = "HWIDSCRAMBLEKEY7XQZ";
    const Kestrin::AnsiString Hex = EncodeToHex(EncodeKey(Record, Key));
    std::printf("hex: %s\n", Hex.c_str());
    std::printf("round trip: %s\n", DecodeKey(DecodeFromHex(Hex), Key) == Record ? "ok" : "broken");
    std::printf("bits: %u\n", static_cast<unsigned>(sizeof(void*) * 8));
    return 0;
}
