// How the hwid tool shows byte strings and records: quoted text with
// escapes, so that spaces and odd bytes in serials stay visible and no
// value can send control sequences to the terminal, and records as JSON.
#ifndef HWID_TOOLS_OUTPUT_H
#define HWID_TOOLS_OUTPUT_H

#include <ostream>
#include <string>

#include "identity_parser.h"
#include "json_writer.h"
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

// A value as read, or Quote(Value) where it holds a quote, a backslash or
// bytes that would not show: for names and values read from the system.
std::string QuoteWhenNeeded(const std::string& Value);

// Text with a backslash before each backslash and every byte outside
// printable ASCII as \xNN, quotes left as they are: for sentences that hold
// what the system reported, such as a reason or a verdict.
std::string EscapeUnprintable(const std::string& Text);

// The record and its parts, one part a line.
void PrintRecordText(std::ostream& Out, const IdentityRecord& Record);

// The "length", "record", "macs" and "serials" members of the JSON object
// being written.
void WriteRecordMembers(JsonWriter& Json, const IdentityRecord& Record);

// The machine identity and its parts by kind, one part a line.
void PrintMachineIdentityText(std::ostream& Out, const MachineIdentity& Identity);

// The "identity", "version" and "parts" members of the JSON object being
// written; each part is an object of its "kind" and its "hash".
void WriteMachineIdentityMembers(JsonWriter& Json, const MachineIdentity& Identity);

}

#endif
