// How the hwid tool shows byte strings and records: quoted text with
// escapes, so that spaces and odd bytes in serials stay visible, and JSON.
#ifndef HWID_TOOLS_OUTPUT_H
#define HWID_TOOLS_OUTPUT_H

#include <ostream>
#include <string>
#include <vector>

#include "record_parser.h"

namespace hwid {

// "..." with \" and \\ escaped and every byte outside printable ASCII as \xNN.
std::string Quote(const std::string& Bytes);

// Most bytes of input that an error line quotes: enough to recognise the
// value, while a hostile one of any length still makes one short line.
const std::string::size_type MaxQuotedInputBytes = 64;

// Quote(Bytes), or for longer input the quoted first MaxQuotedInputBytes
// bytes followed by "... (N bytes)", for echoing input on an error line.
std::string QuoteInput(const std::string& Bytes);

// A JSON string; each byte stands for the code point of the same value
// (ISO 8859-1), as Java reads the serials.
std::string JsonString(const std::string& Bytes);
std::string JsonStringArray(const std::vector<std::string>& Items);

// The record and its parts, one part a line.
void PrintRecordText(std::ostream& Out, const IdentityRecord& Record);

// "length", "record", "macs" and "serials" members of a JSON object,
// without the braces.
std::string RecordJsonMembers(const IdentityRecord& Record);

}

#endif
