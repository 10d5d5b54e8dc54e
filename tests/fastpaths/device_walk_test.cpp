// The identity record walks the drive list in place; it must visit exactly
// the words that WordsCount and ExtractWord split the list into.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "identity_record.h"

TEST(DeviceWalk, VisitsTheWordsOfTheDeviceListInOrder)
{
    Kestrin::AnsiStringUtils Util;
    const Kestrin::AnsiString List(hwid::LinuxDeviceList);
    std::vector<std::pair<std::string, int>> Expected;
    for (int i = 0; i < Util.WordsCount(List, ";"); ++i)
        Expected.emplace_back(Util.ExtractWord(List, i, ";"), i);

    std::vector<std::pair<std::string, int>> Visited;
    hwid::ForEachDevicePath([&Visited](const Kestrin::AnsiString& Path, int Position) {
        Visited.emplace_back(Path, Position);
    });

    EXPECT_EQ(Visited, Expected);
    ASSERT_EQ(Visited.size(), 6u);
    EXPECT_EQ(Visited.front().first, "/dev/hda");
    EXPECT_EQ(Visited.back().first, "/dev/sdb");
}
