// A native caller of libhwid that knows only the public header: it reads
// the MAC list, walks the drive list with the exported word utilities,
// round-trips the codecs and prints what it found.
//
// Usage: hwid_consumer [ROUNDS]   (ROUNDS record builds, default 1)
#include <hwid.h>

// The public edge is hwid.h and Lib/ alone: with any of libhwid's internal
// headers on the include path, this program must not build.
#if __has_include("hex_codec.h") || __has_include("identity_record.h") || __has_include("linux_platform.h") \
    || __has_include("probe_steps.h")
#error "an internal header of libhwid is on the consumer's include path"
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char DriveList[] = "/dev/hda;/dev/hdb;/dev/hdc;/dev/hdd;/dev/sda;/dev/sdb";

std::string BuildRecord()
{
    std::string Record = "MAC: ";
    GetMacAddres(Record);
    std::string Drives = "HDD: ";
    Kestrin::AnsiStringUtils Util;
    const int Count = Util.WordsCount(DriveList, ";");
    for (int i = 0; i < Count; ++i)
        GetSerialNumberByDevice(Util.ExtractWord(DriveList, i, ";"), i, Drives);
    return Record + Drives;
}

int Fail(const char* What)
{
    std::fprintf(stderr, "hwid_consumer: %s\n", What);
    return 1;
}

}

int main(int argc, char** argv)
{
    const long Rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
    const std::string Key = "CONSUMERKEY1ABCDEFG";

    char* MacList = getMacList();
    if (MacList == nullptr)
        return Fail("getMacList returned null");
    const std::string Macs = MacList;
    std::free(MacList);

    Kestrin::AnsiStringUtils Util;
    if (Util.WordsCount(DriveList, ";") != 6 || Util.ExtractWord(DriveList, 5, ";") != "/dev/sdb")
        return Fail("word utilities disagree with the drive list");

    std::string Record;
    for (long Round = 0; Round < Rounds; ++Round) {
        Record = BuildRecord();
        const std::string Identity = EncodeToHex(EncodeKey(Record, Key));
        if (DecodeKey(DecodeFromHex(Identity), Key) != Record)
            return Fail("the identity does not decode to its record");
    }
    if (Record.compare(0, 5 + Macs.size(), "MAC: " + Macs) != 0)
        return Fail("the record does not start with the MAC list");

    SendInfoRaw("record: ");
    SendInfoRaw(Record);
    SendInfoRaw("\nhex:    ");
    SendInfo(Record);
    SendInfoRaw("\n");
    flush();
    return 0;
}
