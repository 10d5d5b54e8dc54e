// The one JSON writer of the hwid tool: values written in order into a
// string, the commas between members and elements placed by the writer.
// Strings are bytes, and each byte stands for the code point of the same
// value (ISO 8859-1), as Java reads the serials; every byte outside
// printable ASCII is written as \u00XX.
#ifndef HWID_TOOLS_JSON_WRITER_H
#define HWID_TOOLS_JSON_WRITER_H

#include <string>
#include <vector>

namespace hwid {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();

    // The name of the next member of the object being written.
    JsonWriter& Key(const char* Name);

    JsonWriter& String(const std::string& Bytes);
    JsonWriter& StringArray(const std::vector<std::string>& Items);
    JsonWriter& Number(unsigned long long Value);
    JsonWriter& Bool(bool Value);
    JsonWriter& Null();

    // What has been written; whole once every object and array is ended.
    const std::string& Text() const { return Out; }

private:
    void BeforeValue();
    void Open(char Bracket);
    void Close(char Bracket);

    std::string Out;
    // For each object or array being written, whether it holds nothing yet.
    std::vector<bool> Empty;
    bool AfterKey = false;
};

}

#endif
