// The JSON writer behind every --json output of the hwid tool.
#include "json_writer.h"

#include "byte_escape.h"

namespace hwid {

void JsonWriter::BeforeValue()
{
    // A member's value follows its key, which has placed the comma.
    if (AfterKey) {
        AfterKey = false;
        return;
    }
    if (!Empty.empty()) {
        if (!Empty.back())
            Out.push_back(',');
        Empty.back() = false;
    }
}

void JsonWriter::Open(char Bracket)
{
    BeforeValue();
    Out.push_back(Bracket);
    Empty.push_back(true);
}

void JsonWriter::Close(char Bracket)
{
    Out.push_back(Bracket);
    Empty.pop_back();
}

JsonWriter& JsonWriter::BeginObject()
{
    Open('{');
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    Close('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    Open('[');
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    Close(']');
    return *this;
}

JsonWriter& JsonWriter::Key(const char* Name)
{
    BeforeValue();
    Out.append(QuotedWith(Name, "\\u00"));
    Out.push_back(':');
    AfterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(const std::string& Bytes)
{
    BeforeValue();
    Out.append(QuotedWith(Bytes, "\\u00"));
    return *this;
}

JsonWriter& JsonWriter::StringArray(const std::vector<std::string>& Items)
{
    BeginArray();
    for (const std::string& Item : Items)
        String(Item);
    return EndArray();
}

JsonWriter& JsonWriter::Number(unsigned long long Value)
{
    BeforeValue();
    Out.append(std::to_string(Value));
    return *this;
}

JsonWriter& JsonWriter::Bool(bool Value)
{
    BeforeValue();
    Out.append(Value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    Out.append("null");
    return *this;
}

}
