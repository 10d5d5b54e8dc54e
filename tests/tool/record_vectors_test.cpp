// The C++ decoder against the shared vectors in tests/vectors/records.tsv,
// which the Java decoder's tests read too.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hwid.h"
#include "record_parser.h"
#include "vector_file.h"

namespace {

struct Vector {
    int Line = 0;
    std::string Name, Key, Hex, Outcome;
    std::vector<std::string> Macs, Serials;
    std::string Message;
};

std::vector<Vector> LoadVectors()
{
    std::vector<Vector> Vectors;
    for (const VectorLine& Line : ReadVectorFile(HWID_VECTORS_FILE)) {
        const std::vector<std::string>& Fields = Line.Fields;
        Vector V;
        V.Line = Line.Number;
        if (Fields.size() == 6 && Fields[3] == "ok") {
            V.Macs = ParseMacs(Fields[4]);
            V.Serials = ParseSerials(Fields[5]);
        } else if (Fields.size() == 5 && Fields[3] == "error") {
            V.Message = Fields[4];
        } else {
            throw std::runtime_error("malformed vector at line " + std::to_string(Line.Number));
        }
        V.Name = Fields[0];
        V.Key = Fields[1];
        V.Hex = Fields[2];
        V.Outcome = Fields[3];
        Vectors.push_back(V);
    }
    return Vectors;
}

// Builds the plain record that the expected parts make, in the record's own
// form.
std::string RecordOf(const Vector& V)
{
    std::string Record("MAC: ");
    for (const std::string& Mac : V.Macs) {
        for (char c : Mac)
            if (c != ':')
                Record.push_back(c);
        Record.push_back(';');
    }
    Record.append("HDD: ");
    for (const std::string& Serial : V.Serials)
        Record.append(Serial).push_back(';');
    return Record;
}

class RecordVectors : public testing::Test {
protected:
    static void SetUpTestSuite() { Vectors = new std::vector<Vector>(LoadVectors()); }
    static void TearDownTestSuite() { delete Vectors; }
    static std::vector<Vector>* Vectors;
};

std::vector<Vector>* RecordVectors::Vectors = nullptr;

TEST_F(RecordVectors, FileCoversValidAndInvalidIdentities)
{
    int Valid = 0, Invalid = 0;
    for (const Vector& V : *Vectors)
        (V.Outcome == "ok" ? Valid : Invalid) += 1;
    EXPECT_GT(Valid, 0);
    EXPECT_GT(Invalid, 0);
}

TEST_F(RecordVectors, DecodeGivesExpectedPartsOrMessage)
{
    for (const Vector& V : *Vectors) {
        SCOPED_TRACE("records.tsv line " + std::to_string(V.Line) + ": " + V.Name);
        hwid::IdentityRecord Record;
        const std::string Error = hwid::DecodeIdentity(V.Hex, V.Key, Record);
        if (V.Outcome == "ok") {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(Record.Macs, V.Macs);
            EXPECT_EQ(Record.Serials, V.Serials);
            EXPECT_EQ(Record.Plain, RecordOf(V));
        } else {
            EXPECT_EQ(Error, V.Message);
            EXPECT_TRUE(Record.Macs.empty() && Record.Serials.empty() && Record.Plain.empty());
        }
    }
}

// The valid vectors must be what libhwid's own encoders make of their
// parts, or both decoders could agree on a wrong file.
TEST_F(RecordVectors, ValidIdentitiesAreWhatLibhwidEncodes)
{
    for (const Vector& V : *Vectors) {
        if (V.Outcome != "ok")
            continue;
        SCOPED_TRACE("records.tsv line " + std::to_string(V.Line) + ": " + V.Name);
        EXPECT_EQ(EncodeToHex(EncodeKey(RecordOf(V), V.Key)), V.Hex);
    }
}

}
