// Prints a PartChoice in GoogleTest's messages by its name ("virtual")
// rather than as the bytes of an enum.
#ifndef HWID_TEST_PART_CHOICE_PRINT_H
#define HWID_TEST_PART_CHOICE_PRINT_H

#include <ostream>

#include "machine_parts.h"

namespace hwid {

inline void PrintTo(PartChoice Choice, std::ostream* Out)
{
    *Out << '"' << PartChoiceName(Choice) << '"';
}

}

#endif
