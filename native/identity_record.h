// Assembles the plain identity record: the MAC heading and entries, then
// the drive heading and entries (record_format.h). Shared by the JNI entry
// point and the command-line tool so that both report the same record.
#ifndef HWID_IDENTITY_RECORD_H
#define HWID_IDENTITY_RECORD_H

#include "hwid.h"
#include "record_format.h"

namespace hwid {

inline Kestrin::AnsiString BuildIdentityRecord()
{
    // Both texts are sized once for their longest content.
    Kestrin::AnsiString MacList;
    MacList.reserve(MaxRecordLength);
    MacList.assign(MacHeading);
    Kestrin::AnsiString DriveSection;
    DriveSection.reserve(MaxDriveSectionLength);
    DriveSection.assign(DriveHeading);

    GetMacAddres(MacList);
    int Position = 0;
    for (const char* Node : FixedDriveNodes)
        GetSerialNumberByDevice(Node, Position++, DriveSection);

    // The drive section goes in whole, after every probe, so that the MAC
    // list always comes first.
    MacList.append(DriveSection);
    return MacList;
}

}

#endif
