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

void PrintMachineIdentityText(std::ostream& Out, const MachineIdentity& Identity)
{
    std::size_t Parts = 0;
    for (const std::vector<std::string>& OfKind : Identity.Parts)
        Parts += OfKind.size();
    Out << "machine identity: version " << identity_format::Version << ", " << Parts
        << (Parts == 1 ? " part\n" : " parts\n");
    for (std::size_t k = 0; k < identity_format::KindCount; ++k) {
        Out << identity_format::KindNames[k] << ": " << Identity.Parts[k].size() << '\n';
        for (const std::string& Hash : Identity.Parts[k])
            Out << "  " << Hash << '\n';
    }
}

void WriteMachineIdentityMembers(JsonWriter& Json, const MachineIdentity& Identity)
{
    Json.Key("identity").String(Identity.Text)
        .Key("version").Number(identity_format::VersionNumber)
        .Key("parts").BeginArray();
    for (std::size_t k = 0; k < identity_format::KindCount; ++k)
        for (const std::string& Hash : Identity.Parts[k])
            Json.BeginObject().Key("kind").String(identity_format::KindNames[k]).Key("hash").String(Hash).EndObject();
    Json.EndArray();
}

}
