// Prints the C++ side's record format constants, one NAME=[value] on each line, in
// the names of the Java side, so that check_record_format.cmake can hold
// them against the table they were generated from.
#include <cstdio>

#include "record_format.h"

namespace {

void PrintList(const char* Name, const char* const* Items, unsigned Count)
{
    std::printf("%s=[", Name);
    for (unsigned i = 0; i < Count; ++i)
        std::printf(i == 0 ? "%s" : " %s", Items[i]);
    std::printf("]\n");
}

}

int main()
{
    using namespace hwid;
    PrintList("INTERFACES", FixedInterfaces, MaxMacEntries);
    PrintList("DRIVE_NODES", FixedDriveNodes, MaxDriveEntries);
    std::printf("MAC_HEADING=[%s]\n", MacHeading);
    std::printf("DRIVE_HEADING=[%s]\n", DriveHeading);
    std::printf("ENTRY_END=[%c]\n", EntryEnd);
    std::printf("MAC_DIGITS=[%u]\n", MacDigits);
    std::printf("MAX_SERIAL_LENGTH=[%u]\n", MaxSerialLength);
    std::printf("MAX_MAC_ENTRIES=[%u]\n", MaxMacEntries);
    std::printf("MAX_DRIVE_ENTRIES=[%u]\n", MaxDriveEntries);
    std::printf("MAX_RECORD_LENGTH=[%u]\n", MaxRecordLength);
    std::printf("MAX_IDENTITY_LENGTH=[%u]\n", MaxIdentityLength);
    std::printf("KEY_LENGTH=[%u]\n", KeyLength);
    std::printf("KEY_PATTERN=[%s]\n", KeyPattern);
    std::printf("KEY_FORM=[%s]\n", KeyForm);
    return 0;
}
