// The machine identity's keyed hash against RFC 4231's vectors and its
// composition against the shared vectors (tests/vectors/hmac-sha256.tsv and
// identity-compositions.tsv), which the Java side's tests read too; the
// properties of the composed text that no single vector shows; the machine
// id's reader on crafted trees; and the exported C function.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hwid.h"
#include "hwid_application_key.h"
#include "identity_format.h"
#include "machine_identity.h"
#include "machine_parts.h"
#include "part_hash.h"
#include "vector_file.h"

namespace {

using hwid::PartKind;
using hwid::RawPart;

std::string FromHex(const std::string& Hex)
{
    if (Hex.size() % 2 != 0)
        throw std::runtime_error("odd hexadecimal field: " + Hex);
    std::string Bytes;
    for (std::size_t i = 0; i < Hex.size(); i += 2)
        Bytes.push_back(static_cast<char>(std::stoi(Hex.substr(i, 2), nullptr, 16)));
    return Bytes;
}

std::string ToHex(const unsigned char* Bytes, std::size_t Length)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Hex;
    for (std::size_t i = 0; i < Length; ++i)
        Hex.append(1, Digits[Bytes[i] >> 4]).append(1, Digits[Bytes[i] & 15]);
    return Hex;
}

// A parts field: "n:HEX d:HEX m:HEX ...", or "-" for none.
std::vector<RawPart> ParseRawParts(const std::string& Field)
{
    std::vector<RawPart> Parts;
    if (Field == "-")
        return Parts;
    std::istringstream Words(Field);
    std::string Word;
    while (Words >> Word) {
        const std::string Kinds(hwid::identity_format::KindLetters, hwid::identity_format::KindCount);
        const std::size_t Kind = Kinds.find(Word[0]);
        if (Kind == std::string::npos || Word.size() < 2 || Word[1] != ':')
            throw std::runtime_error("malformed part: " + Word);
        Parts.push_back(RawPart{ static_cast<PartKind>(Kind), FromHex(Word.substr(2)) });
    }
    return Parts;
}

TEST(PartHash, GivesRfc4231Vectors)
{
    const std::vector<VectorLine> Lines = ReadVectorFile(HWID_HMAC_VECTORS_FILE);
    ASSERT_FALSE(Lines.empty());
    for (const VectorLine& Line : Lines) {
        ASSERT_EQ(Line.Fields.size(), 4u) << "hmac-sha256.tsv line " << Line.Number;
        SCOPED_TRACE("hmac-sha256.tsv line " + std::to_string(Line.Number) + ": " + Line.Fields[0]);
        const std::string Key = FromHex(Line.Fields[1]), Data = FromHex(Line.Fields[2]);
        const std::string& Expected = Line.Fields[3];
        unsigned char Mac[hwid::HmacSha256Bytes];
        ASSERT_TRUE(hwid::HmacSha256(reinterpret_cast<const unsigned char*>(Key.data()), Key.size(),
                                     reinterpret_cast<const unsigned char*>(Data.data()), Data.size(), Mac));
        EXPECT_EQ(ToHex(Mac, sizeof Mac).substr(0, Expected.size()), Expected);
    }
}

TEST(MachineIdentityComposition, GivesSharedVectors)
{
    const std::vector<VectorLine> Lines = ReadVectorFile(HWID_COMPOSITION_VECTORS_FILE);
    ASSERT_FALSE(Lines.empty());
    for (const VectorLine& Line : Lines) {
        ASSERT_EQ(Line.Fields.size(), 5u) << "identity-compositions.tsv line " << Line.Number;
        SCOPED_TRACE("identity-compositions.tsv line " + std::to_string(Line.Number) + ": " + Line.Fields[0]);
        std::string Text = "left over";
        const std::string Error = hwid::ComposeMachineIdentity(ParseRawParts(Line.Fields[2]), FromHex(Line.Fields[1]), Text);
        if (Line.Fields[3] == "ok") {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(Text, Line.Fields[4]);
        } else {
            ASSERT_EQ(Line.Fields[3], "error");
            EXPECT_EQ(Error, Line.Fields[4]);
            EXPECT_EQ(Text, "");
        }
    }
}

// Every character of any composed text must pass unescaped through JSON
// strings, URLs (RFC 3986's unreserved characters, which also survive
// form encoding) and HTTP header values, and the text must stay within the
// format's bound however many parts the machine has.
TEST(MachineIdentityComposition, TextIsSafeAndBoundedWithMorePartsThanItHolds)
{
    std::vector<RawPart> Parts;
    for (int i = 0; i < 100; ++i) {
        const std::string Number = std::to_string(i);
        Parts.push_back(RawPart{ PartKind::NetworkAddress, std::string("\x52\x54\x00\x12", 4) + static_cast<char>(i) + '\xff' });
        Parts.push_back(RawPart{ PartKind::DiskSerial, "serial " + Number });
        Parts.push_back(RawPart{ PartKind::MachineId, "machine " + Number });
    }
    std::string Text;
    ASSERT_EQ(hwid::ComposeMachineIdentity(Parts, "an application key for the tests", Text), "");
    EXPECT_EQ(Text.size(), hwid::identity_format::MaxTextLength);
    ASSERT_EQ(Text.compare(0, hwid::identity_format::PrefixLength, hwid::identity_format::Prefix), 0);
    for (char c : Text.substr(hwid::identity_format::PrefixLength))
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '2' && c <= '7') || c == '.' || c == '-')
            << "character " << static_cast<int>(static_cast<unsigned char>(c));

    // The same parts in another order give the same text.
    std::reverse(Parts.begin(), Parts.end());
    std::string Reversed;
    ASSERT_EQ(hwid::ComposeMachineIdentity(Parts, "an application key for the tests", Reversed), "");
    EXPECT_EQ(Reversed, Text);
}

// A root directory of its own for each case, removed afterwards.
class CraftedRoot : public testing::Test {
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/hwid-machine-id-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Root = Template;
        ASSERT_EQ(mkdir((Root + "/etc").c_str(), 0755), 0);
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + Root + "'").c_str()), 0); }

    void WriteMachineId(const std::string& Content)
    {
        std::ofstream(Root + "/etc/machine-id", std::ios::binary) << Content;
    }

    std::string Root;
};

TEST_F(CraftedRoot, MachineIdIsTakenOnlyInSystemdsForm)
{
    const std::string Id = "4c4c4544004c3510804ab4c04f4e3232";
    const struct {
        const char* Case;
        std::string Content;
        std::string Expected;
    } Cases[] = {
        { "as systemd writes it", Id + "\n", Id },
        { "without its line end", Id, Id },
        { "empty, in an image not yet booted", "", "" },
        { "uninitialized, in an image not yet booted", "uninitialized\n", "" },
        { "all zero", std::string(32, '0') + "\n", "" },
        { "upper case", "4C4C4544004C3510804AB4C04F4E3232\n", "" },
        { "one digit short", Id.substr(1) + "\n", "" },
        { "one digit more", Id + "0\n", "" },
        { "a second line", Id + "\n" + Id + "\n", "" },
        { "a carriage return", Id + "\r\n", "" },
        { "a zero byte inside", Id.substr(0, 16) + std::string(1, '\0') + Id.substr(17) + "\n", "" },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        WriteMachineId(Case.Content);
        EXPECT_EQ(hwid::ReadMachineId(Root), Case.Expected);
        const std::vector<hwid::PartCandidate> Candidates = hwid::SurveyMachineParts(
            Root, [](const std::string&, unsigned char*) { return false; });
        ASSERT_EQ(Candidates.size(), 1u);
        EXPECT_EQ(Candidates[0].Source, "/etc/machine-id");
        EXPECT_EQ(Candidates[0].Choice, Case.Expected.empty() ? hwid::PartChoice::Unreadable : hwid::PartChoice::Taken);
        const std::vector<RawPart> Parts = hwid::ReadMachineParts(Root);
        if (Case.Expected.empty()) {
            EXPECT_TRUE(Parts.empty());
        } else {
            ASSERT_EQ(Parts.size(), 1u);
            EXPECT_EQ(Parts[0].Kind, PartKind::MachineId);
            EXPECT_EQ(Parts[0].Value, Case.Expected);
        }
    }
}

// What stands in the file's place must neither block nor give a part.
TEST_F(CraftedRoot, MachineIdOfMissingFileDirectoryFifoOrDeviceIsNone)
{
    const std::string Path = Root + "/etc/machine-id";
    EXPECT_EQ(hwid::ReadMachineId(Root), "");
    ASSERT_EQ(mkdir(Path.c_str(), 0755), 0);
    EXPECT_EQ(hwid::ReadMachineId(Root), "");
    ASSERT_EQ(rmdir(Path.c_str()), 0);
    ASSERT_EQ(mkfifo(Path.c_str(), 0644), 0);
    EXPECT_EQ(hwid::ReadMachineId(Root), "");
    ASSERT_EQ(unlink(Path.c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", Path.c_str()), 0);
    EXPECT_EQ(hwid::ReadMachineId(Root), "");
}

// The exported function reads this machine's parts as the readers do: its
// result must be their composition, whatever this machine's id is.
TEST(MachineIdentityFunction, ComposesThisMachinesPartsUnderTheKey)
{
    const std::string Key = "an application key for the tests";
    std::string Expected;
    ASSERT_EQ(hwid::ComposeMachineIdentity(hwid::ReadMachineParts("/"), Key, Expected), "");
    char* Text = hwid_machine_identity(reinterpret_cast<const unsigned char*>(Key.data()), Key.size());
    ASSERT_NE(Text, nullptr);
    EXPECT_EQ(std::string(Text), Expected);
    free(Text);
}

// Without a key the build's default is taken, and without one of those
// the call fails: which of the two, the build's setting decides, and
// tests/unit/application-key builds a library with a key to check the other.
TEST(MachineIdentityFunction, WithoutAKeyTakesTheBuildsDefault)
{
    const std::string Default = hwid::DefaultApplicationKey();
    errno = 0;
    char* Text = hwid_machine_identity(nullptr, 0);
    if (Default.empty()) {
        EXPECT_EQ(Text, nullptr);
        EXPECT_EQ(errno, ENOKEY);
        return;
    }
    ASSERT_NE(Text, nullptr);
    std::string Expected;
    ASSERT_EQ(hwid::ComposeMachineIdentity(hwid::ReadMachineParts("/"), Default, Expected), "");
    EXPECT_EQ(std::string(Text), Expected);
    free(Text);
}

TEST(MachineIdentityFunction, RefusesAKeyOutOfRange)
{
    const std::string Long(hwid::identity_format::MaxKeyBytes + 1, 'k');
    const struct {
        const char* Case;
        const unsigned char* Key;
        size_t Length;
    } Cases[] = {
        { "an empty key", reinterpret_cast<const unsigned char*>(Long.data()), 0 },
        { "a null key of some length", nullptr, 20 },
        { "15 bytes", reinterpret_cast<const unsigned char*>(Long.data()), 15 },
        { "257 bytes", reinterpret_cast<const unsigned char*>(Long.data()), Long.size() },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Case);
        errno = 0;
        EXPECT_EQ(hwid_machine_identity(Case.Key, Case.Length), nullptr);
        EXPECT_EQ(errno, EINVAL);
    }
}

}
