// Delimited words: counting and extraction agree on every text, including
// empty words, multi-character delimiters and the empty delimiter.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "case_name.h"
#include "hwid.h"
#include "record_format.h"

namespace {

struct WordsCase {
    std::string Text;
    std::string Delimiter;
    std::vector<std::string> Words;
};

class WordsTest : public testing::TestWithParam<WordsCase> {};

// Joins the fixed drive nodes into one list, as a native caller would walk
// them with the utilities.
WordsCase DriveNodeList()
{
    WordsCase Case{ "", ";", { std::begin(hwid::FixedDriveNodes), std::end(hwid::FixedDriveNodes) } };
    for (const std::string& Node : Case.Words)
        Case.Text += (Case.Text.empty() ? "" : ";") + Node;
    return Case;
}

TEST_P(WordsTest, CountAndExtractAgree)
{
    const WordsCase& c = GetParam();
    Kestrin::AnsiStringUtils Util;
    const int Count = Util.WordsCount(c.Text, c.Delimiter);
    ASSERT_EQ(Count, static_cast<int>(c.Words.size()));
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ(Util.ExtractWord(c.Text, i, c.Delimiter), c.Words[i]) << "position " << i;
    // Positions outside the text have no word.
    EXPECT_EQ(Util.ExtractWord(c.Text, Count, c.Delimiter), "");
    EXPECT_EQ(Util.ExtractWord(c.Text, Count + 7, c.Delimiter), "");
    EXPECT_EQ(Util.ExtractWord(c.Text, -1, c.Delimiter), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, WordsTest, testing::Values(
    WordsCase{ "", ";", { "" } },
    WordsCase{ ";", ";", { "", "" } },
    DriveNodeList(),
    WordsCase{ "a;;b", ";", { "a", "", "b" } },
    WordsCase{ "no delimiter", ";", { "no delimiter" } },
    WordsCase{ "a;b;", ";", { "a", "b", "" } },
    WordsCase{ "a--b-c", "--", { "a", "b-c" } },
    WordsCase{ "x---y", "--", { "x", "-y" } },
    // An empty delimiter matches nowhere: the whole text is one word.
    WordsCase{ "a;b", "", { "a;b" } },
    WordsCase{ "", "", { "" } }),
    [](const testing::TestParamInfo<WordsCase>& Info) {
        const std::string& Delimiter = Info.param.Delimiter;
        return CaseName(Info.index, Info.param.Text) + "_by_" + (Delimiter.empty() ? "nothing" : EncodeToHex(Delimiter));
    });

}
