// Assembles the plain identity record: "MAC: " + MAC entries + "HDD: " +
// drive entries. Shared by the JNI entry point and the command-line tool so
// that both report the same record.
#ifndef HWID_IDENTITY_RECORD_H
#define HWID_IDENTITY_RECORD_H

#include "hwid.h"

namespace hwid {

// Drive nodes asked for their serial numbers, in record order.
const char LinuxDeviceList[] = "/dev/hda;/dev/hdb;/dev/hdc;/dev/hdd;/dev/sda;/dev/sdb";

// Longest possible record: 5 + 4 * (12 + 1) + 5 + 6 * (20 + 1) bytes, of
// which the drive section takes 5 + 6 * (20 + 1).
const unsigned MaxRecordLength = 188;
const unsigned MaxDriveSectionLength = 131;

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

    const Kestrin::AnsiString DeviceList(LinuxDeviceList);
    Kestrin::AnsiStringUtils Util;
    const int Count = Util.WordsCount(DeviceList, ";");
    for (int i = 0; i < Count; ++i) {
        const Kestrin::AnsiString CurrentDevice = Util.ExtractWord(DeviceList, i, ";");
        GetSerialNumberByDevice(CurrentDevice, i, HddListList);
    }

    // The drive section goes in whole, after every probe, so that the MAC
    // list always comes first.
    MacList.append(HddListList);
    return MacList;
}

}

#endif
