// Assembles the plain identity record: "MAC: " + MAC entries + "HDD: " +
// drive entries. Shared by the JNI entry point and the command-line tool so
// that both report the same record.
#ifndef HWID_IDENTITY_RECORD_H
#define HWID_IDENTITY_RECORD_H

#include <cstring>

#include "hwid.h"

namespace hwid {

// Drive nodes asked for their serial numbers, in record order.
const char LinuxDeviceList[] = "/dev/hda;/dev/hdb;/dev/hdc;/dev/hdd;/dev/sda;/dev/sdb";

// Longest possible record: 5 + 4 * (12 + 1) + 5 + 6 * (20 + 1) bytes, of
// which the drive section takes 5 + 6 * (20 + 1).
const unsigned MaxRecordLength = 188;
const unsigned MaxDriveSectionLength = 131;

// Calls Probe(Path, Position) for each path of LinuxDeviceList, in order,
// with its position from 0: the words that WordsCount and ExtractWord find
// between the ";" delimiters, read in place rather than from a fresh copy
// of the list for every word. Each path fits a string's inline buffer, so
// the walk takes no memory from the heap.
template <typename DeviceProbe>
void ForEachDevicePath(DeviceProbe Probe)
{
    Kestrin::AnsiString Path;
    const char* Word = LinuxDeviceList;
    for (int Position = 0;; ++Position) {
        const char* End = std::strchr(Word, ';');
        Path.assign(Word, End != nullptr ? static_cast<std::size_t>(End - Word) : std::strlen(Word));
        Probe(Path, Position);
        if (End == nullptr)
            return;
        Word = End + 1;
    }
}

inline Kestrin::AnsiString BuildIdentityRecord()
{
    // Both texts are sized once for their longest content.
    Kestrin::AnsiString MacList;
    MacList.reserve(MaxRecordLength);
    MacList.assign("MAC: ");
    Kestrin::AnsiString HddListList;
    HddListList.reserve(MaxDriveSectionLength);
    HddListList.assign("HDD: ");

    GetMacAddres(MacList);

    ForEachDevicePath([&HddListList](const Kestrin::AnsiString& CurrentDevice, int Position) {
        GetSerialNumberByDevice(CurrentDevice, Position, HddListList);
    });

    // The drive section goes in whole, after every probe, so that the MAC
    // list always comes first.
    MacList.append(HddListList);
    return MacList;
}

}

#endif
