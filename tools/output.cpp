// Text and JSON forms of byte strings and records for the hwid tool.
#include "output.h"

#include "hex_codec.h"

namespace hwid {

namespace {

// Bytes in double quotes, with '"' and '\\' escaped by a backslash and
// every byte outside printable ASCII as ByteEscape and two hex digits.
std::string QuotedWith(const std::string& Bytes, const char* ByteEscape)
{
    std::string Result("\"");
    for (char c : Bytes) {
        const unsigned char Byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            Result.push_back('\\');
            Result.push_back(c);
        } else if (Byte < 0x20 || Byte >= 0x7F) {
            Result.append(ByteEscape);
            Result.append(hex::DigitPairs + 2 * Byte, 2);
        } else {
            Result.push_back(c);
        }
    }
    Result.push_back('"');
    return Result;
}

}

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

std::string JsonString(const std::string& Bytes)
{
    return QuotedWith(Bytes, "\\u00");
}

std::string JsonStringArray(const std::vector<std::string>& Items)
{
    std::string Result("[");
    for (std::vector<std::string>::size_type i = 0; i < Items.size(); ++i) {
        if (i != 0)
            Result.push_back(',');
        Result.append(JsonString(Items[i]));
    }
    Result.push_back(']');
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

std::string RecordJsonMembers(const IdentityRecord& Record)
{
    return "\"length\":" + std::to_string(Record.Plain.size())
        + ",\"record\":" + JsonString(Record.Plain)
        + ",\"macs\":" + JsonStringArray(Record.Macs)
        + ",\"serials\":" + JsonStringArray(Record.Serials);
}

}
