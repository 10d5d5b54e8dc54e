// Decoding and validation of identity records: the hexadecimal text of an
// identity, the scramble key and the record's grammar of record_format.h
// (the MAC heading, at most one MAC entry for each fixed interface, the
// drive heading, at most one serial for each fixed drive node, every entry
// closed by the entry end). No I/O; every error is one line of text that
// says what is wrong and where.
#ifndef HWID_TOOLS_RECORD_PARSER_H
#define HWID_TOOLS_RECORD_PARSER_H

#include <string>
#include <vector>

namespace hwid {

struct IdentityRecord {
    std::string Plain;                 // the record's bytes, unscrambled
    std::vector<std::string> Macs;     // "AA:BB:CC:DD:EE:FF", in record order
    std::vector<std::string> Serials;  // serial bytes as delivered, spaces kept
};

// Empty when Key has the form of a scramble key (KeyForm), else the
// reason.
std::string CheckKey(const std::string& Key);

// Splits a plain record into its parts. Returns an empty string on success,
// else the reason; Record is left empty on failure.
std::string ParseRecord(const std::string& Plain, IdentityRecord& Record);

// Validates the hexadecimal identity Hex, unscrambles it with Key and
// parses the record. Returns an empty string on success, else the reason.
std::string DecodeIdentity(const std::string& Hex, const std::string& Key, IdentityRecord& Record);

}

#endif
