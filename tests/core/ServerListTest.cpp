/*
 * Checks how a downloaded server list becomes a count and four names, and which server tabs that
 * count shows. A table of bodies runs through serverListLines and readServerList, which gives
 * nothing unless there are exactly five lines and the first is a decimal number. The count is not
 * held to the number of names; serverTabShown copes with values outside 1 to 4.
 */
#include "core/ServerList.h"

#include <gtest/gtest.h>

namespace arvenhold::core {
namespace {

// For refused bodies `count` and `names` are fillers and are not compared. The body is a view so
// that it can hold a NUL byte.
struct ServerListCase {
    const char* name;
    std::string_view body;
    bool accepted;
    std::int32_t count;
    std::array<std::string, 4> names;
};

class ServerListTable : public ::testing::TestWithParam<ServerListCase> {};

TEST_P(ServerListTable, AcceptsExactlyFiveLinesWithADecimalCount) {
    const auto& c = GetParam();
    auto list = readServerList(serverListLines(c.body));
    // Stops on a mismatch, so the accesses below never touch an empty result.
    ASSERT_EQ(list.has_value(), c.accepted);
    if (!c.accepted) return;
    EXPECT_EQ(list->count, c.count);
    EXPECT_EQ(list->names, c.names);
}

// A final line break ends the fifth line and does not open a sixth, so an empty fourth name needs
// its own break. 4294967299 is 2^32 + 3 and would wrap to 3 in 32 bits; it must be refused. The
// NUL case passes its length, 13, because the text goes on after the NUL and what follows must be
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ServerListTable,
    ::testing::Values(
        ServerListCase{"ThreeServersEmptyFifthWithFinalBreak",
                       "3\r\nAlpha\r\nBeta\r\nGamma\r\n\r\n",
                       true,
                       3,
                       {"Alpha", "Beta", "Gamma", ""}},
        ServerListCase{"ThreeServersEmptyFifthWithoutFinalBreak", "3\nAlpha\nBeta\nGamma\n", false, 0, {}},
        ServerListCase{"FourLinesOnly", "3\r\nAlpha\r\nBeta\r\nGamma", false, 0, {}},
        ServerListCase{"SixLines", "4\nA\nB\nC\nD\nE", false, 0, {}},
        ServerListCase{"FourServers", "4\nA\nB\nC\nD", true, 4, {"A", "B", "C", "D"}},
        ServerListCase{"LoneCarriageReturns", "2\rA\rB\r\r\r", true, 2, {"A", "B", "", ""}},
        ServerListCase{"CountZero", "0\nA\nB\nC\nD\n", true, 0, {"A", "B", "C", "D"}},
        ServerListCase{"NegativeCount", "-2\nA\nB\nC\nD\n", true, -2, {"A", "B", "C", "D"}},
        ServerListCase{"BlanksAroundCount", " 3\t\nA\nB\nC\nD\n", true, 3, {"A", "B", "C", "D"}},
        ServerListCase{"ByteOrderMark",
                       "\xEF\xBB\xBF"
                       "2\nA\nB\nC\nD\n",
                       true,
                       2,
                       {"A", "B", "C", "D"}},
        ServerListCase{"NonNumericCount", "three\nA\nB\nC\nD\n", false, 0, {}},
        ServerListCase{"HexCount", "0x3\nA\nB\nC\nD\n", false, 0, {}},
        ServerListCase{"CountBeyond32Bits", "4294967299\nA\nB\nC\nD\n", false, 0, {}},
        ServerListCase{"EmptyCount", "\nA\nB\nC\nD\n", false, 0, {}},
        ServerListCase{"NulEndsTheText", std::string_view("4\nA\nB\nC\nD\0\nE\n", 13), true, 4, {"A", "B", "C", "D"}},
        ServerListCase{"EmptyBody", "", false, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerTabShown, TabOneAlwaysOthersUpToTheCount) {
    // Tab 1 stays visible even for a zero or negative count, which the reader accepts.
    for (std::int32_t count : {-2, 0, 1}) {
        EXPECT_TRUE(serverTabShown(1, count)) << count;
        for (int tab = 2; tab <= 4; ++tab) EXPECT_FALSE(serverTabShown(tab, count)) << count << " tab " << tab;
    }
    EXPECT_TRUE(serverTabShown(3, 3));
    EXPECT_FALSE(serverTabShown(4, 3));
    for (int tab = 1; tab <= 4; ++tab) EXPECT_TRUE(serverTabShown(tab, 9));
}

}  // namespace
}  // namespace arvenhold::core
