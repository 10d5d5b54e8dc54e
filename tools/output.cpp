// Text and JSON forms of byte strings and records for the hwid tool.
#include "output.h"

#include "byte_escape.h"

namespace hwid {

std::string Quote(const std::string& Bytes)
{
    return QuotedWith(Bytes, "\\x");
}

std::string QuoteInput(const std::string& Bytes)
{
    if (Bytes.size() <= MaxQuotedInputBytes)
        return Quote(Bytes);
    return Quote(Bytes.substr(0, MaxQuotedInputBytes)) + "... (" + std::to_string(Bytes.size())
        + " bytes)";
}

std::string QuoteWhenNeeded(const std::string& Value)
{
    const std::string Quoted = Quote(Value);
    return Quoted.size() == Value.size() + 2 ? Value : Quoted;
}

std::string EscapeUnprintable(const std::string& Text)
{
    std::string Result;
    AppendEscaped(Result, Text, "\\x", false);
    return Result;
}

void PrintRecordText(std::ostream& Out, const IdentityRecord& Record)
{
    Out << "record: " << Record.Plain.size() << " bytes " << Quote(Record.Plain) << '\n';
    Out << "MAC addresses: " << Record.Macs.size() << '\n';
    for (const std::string& Mac : Record.Macs)
        Out << "  " << Mac << '\n';
    Out << "drive serials: " << Record.Serials.size() << '\n';
    for (const std::string& Serial : Record.Serials)
        Out << "  " << Quote(Serial) << " (" << Serial.size() << " bytes)\n";
}

void WriteRecordMembers(JsonWriter& Json, const IdentityRecord& Record)
{
    Json.Key("length").Number(Record.Plain.size())
        .Key("record").String(Record.Plain)
        .Key("macs").StringArray(Record.Macs)
        .Key("serials").StringArray(Record.Serials);
}

}
