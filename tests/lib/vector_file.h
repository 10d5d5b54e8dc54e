// Reading the shared vector files in tests/vectors: tab-separated lines,
// "#" comments, MAC lists and quoted serials, as the files' headers
// describe them.
#ifndef HWID_TEST_VECTOR_FILE_H
#define HWID_TEST_VECTOR_FILE_H

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct VectorLine {
    int Number = 0;
    std::vector<std::string> Fields;
};

inline std::vector<std::string> SplitTabs(const std::string& Line)
{
    std::vector<std::string> Fields;
    std::string::size_type Start = 0;
    for (;;) {
        const std::string::size_type Tab = Line.find('\t', Start);
        Fields.push_back(Line.substr(Start, Tab - Start));
        if (Tab == std::string::npos)
            return Fields;
        Start = Tab + 1;
    }
}

// Returns every line of Path that is not a comment, split at its tabs.
inline std::vector<VectorLine> ReadVectorFile(const std::string& Path)
{
    std::ifstream File(Path);
    if (!File)
        throw std::runtime_error("cannot open " + Path);
    std::vector<VectorLine> Lines;
    std::string Text;
    for (int Number = 1; std::getline(File, Text); ++Number) {
        if (Text.empty() || Text[0] == '#')
            continue;
        VectorLine Line;
        Line.Number = Number;
        Line.Fields = SplitTabs(Text);
        Lines.push_back(Line);
    }
    return Lines;
}

// Reads a MAC field: addresses separated by spaces, "-" for none.
inline std::vector<std::string> ParseMacs(const std::string& Field)
{
    std::vector<std::string> Macs;
    std::istringstream Words(Field == "-" ? "" : Field);
    for (std::string Mac; Words >> Mac;)
        Macs.push_back(Mac);
    return Macs;
}

inline int HexValue(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// Reads a serials field: "..." strings separated by spaces, with \" \\ and
// \xNN escaped.
inline std::vector<std::string> ParseSerials(const std::string& Field)
{
    std::vector<std::string> Serials;
    if (Field == "-")
        return Serials;
    for (std::string::size_type i = 0; i < Field.size();) {
        if (Field[i] == ' ') {
            ++i;
            continue;
        }
        if (Field[i] != '"')
            throw std::runtime_error("serial does not start with a quote: " + Field);
        std::string Serial;
        for (++i; Field.at(i) != '"'; ++i) {
            if (Field[i] != '\\') {
                Serial.push_back(Field[i]);
            } else if (Field.at(i + 1) == 'x') {
                Serial.push_back(static_cast<char>(HexValue(Field.at(i + 2)) * 16 + HexValue(Field.at(i + 3))));
                i += 3;
            } else {
                Serial.push_back(Field[++i]);
            }
        }
        ++i;
        Serials.push_back(Serial);
    }
    return Serials;
}

#endif
