/*
 * Checks how a patch list is split into lines, cut into its critical and normal sections, and
 * written and read back by the publisher's side. The cut works by position, skipping a heading of
 * ten characters, and by the [NORMAL] marker; the writer has to produce text that fits both. The
 * last test joins the two sides by cutting what composePatchList wrote.
 */
#include "core/LineSeparetor.h"
#include "core/PatchList.h"
#include "core/PatchListText.h"

#include <gtest/gtest.h>

namespace arvenhold::core {
namespace {

// Without a separator the whole line lands in the digest and the path is empty. Nothing is
// trimmed, and later separators stay in the digest, as "\\a;b;c" gives "\\a" and "b;c".
TEST(SplitLine, SplitsAtTheFirstSeparatorOnly) {
    struct Case {
        std::string line, path, digest;
    };
    const Case cases[] = {
        {"\\system\\game.exe;900150983CD24FB0D6963F7D28E17F72", "\\system\\game.exe",
         "900150983CD24FB0D6963F7D28E17F72"},
        {"no separator", "", "no separator"},
        {"\\a;b;c", "\\a", "b;c"},
        {";", "", ""},
        {";digest", "", "digest"},
        {"\\path;", "\\path", ""},
        {" \\a ; D ", " \\a ", " D "},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        auto [path, digest] = splitLine(c.line);
        EXPECT_EQ(path, c.path) << c.line;
        EXPECT_EQ(digest, c.digest) << c.line;
    }
}

PatchSections cutText(const std::string& text) { return cutPatchList(splitTextIntoLines(text)); }

// The normal section repeats the critical entries before its own, so a caller that takes `normal`
// has the full list. Without a marker `critical` is empty and one character less of the heading is
// skipped: nine of the ten in HEADING_10, which leaves "0" as an entry.
TEST(PatchList, CutsTheCriticalAndNormalSections) {
    struct Case {
        const char* name;
        std::string text;
        TextList critical, normal;
    };
    const Case cases[] = {
        {"conforming",
         "HEADING_10\r\n\\a;A\r\n\\b;B\r\n[NORMAL]\r\n\\c;C\r\n\\d;D\r\n",
         {"\\a;A", "\\b;B"},
         {"\\a;A", "\\b;B", "\\c;C", "\\d;D"}},
        {"LF line ends",
         "HEADING_10\n\\a;A\n\\b;B\n[NORMAL]\n\\c;C\n\\d;D\n",
         {"\\a;A", "\\b;B"},
         {"\\a;A", "\\b;B", "\\c;C", "\\d;D"}},
        {"CR line ends",
         "HEADING_10\r\\a;A\r\\b;B\r[NORMAL]\r\\c;C\r\\d;D",
         {"\\a;A", "\\b;B"},
         {"\\a;A", "\\b;B", "\\c;C", "\\d;D"}},
        {"marker right after the heading", "HEADING_10\r\n[NORMAL]\r\n\\c;C\r\n", {}, {"\\c;C"}},
        {"list ending at the marker", "HEADING_10\r\n\\a;A\r\n[NORMAL]\r\n", {"\\a;A"}, {"\\a;A"}},
        {"list ending at the marker without a line break", "HEADING_10\r\n\\a;A\r\n[NORMAL]", {"\\a;A"}, {"\\a;A"}},
        {"blank lines around the marker and at the end",
         "HEADING_10\r\n\r\n\\a;A\r\n\r\n\r\n[NORMAL]\r\n\r\n\\c;C\r\n\r\n\r\n",
         {"\\a;A"},
         {"\\a;A", "\\c;C"}},
        {"blank line inside a section stays an entry",
         "HEADING_10\r\n\\a;A\r\n\r\n\\b;B\r\n[NORMAL]\r\n",
         {"\\a;A", "", "\\b;B"},
         {"\\a;A", "", "\\b;B"}},
        {"no marker: the heading's last character starts the list", "HEADING_10\r\n\\a;A\r\n", {}, {"0", "\\a;A"}},
        {"only the two ends of a section are trimmed",
         "HEADING_10\r\n \\a ;A\r\n\\b;B \r\n[NORMAL]\r\n",
         {"\\a ;A", "\\b;B"},
         {"\\a ;A", "\\b;B"}},
        {"empty list", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PatchSections sections = cutText(c.text);
        EXPECT_EQ(sections.critical, c.critical);
        EXPECT_EQ(sections.normal, c.normal);
    }
}

TEST(PatchList, LfAndCrLfListsCutIdentically) {
    const std::string crlf = "0123456789\r\n\\x;1\r\n\r\n[NORMAL]\r\n\\y;2\r\n\\z;3\r\n\r\n";
    std::string lf;
    // Dropping each CR leaves bare LFs, so the two texts differ in nothing but their line ends.
    for (char c : crlf)
        if (c != '\r') lf += c;
    const auto a = cutText(crlf);
    const auto b = cutText(lf);
    EXPECT_EQ(a.critical, b.critical);
    EXPECT_EQ(a.normal, b.normal);
}

// Ten characters are skipped whatever the heading says. LONGER_HEADING has 14, so "DING" is left
// as an entry; HEADING8 has 8, and its line break, counted as two characters, makes up the rest.
TEST(PatchList, HeadingLengthShiftsTheCut) {
    EXPECT_EQ(cutText("LONGER_HEADING\r\n\\a;A\r\n[NORMAL]\r\n").critical, (TextList{"DING", "\\a;A"}));
    EXPECT_EQ(cutText("HEADING8\r\n\\a;A\r\n[NORMAL]\r\n").critical, (TextList{"\\a;A"}));
}

// Reading back turns backslashes into slashes and drops the leading one, so the keys have the form
// of relative paths. Heading and marker lines yield no entry.
TEST(PatchListText, ReadsBackTheDigestsItWrote) {
    const std::string text = composePatchList(
        {{"\\system\\game.exe", std::string(32, 'A'), true}, {"\\data\\x.pak", std::string(32, 'B'), false}});
    EXPECT_EQ(text, "[CRITICAL]\r\n\\system\\game.exe;" + std::string(32, 'A') + "\r\n[NORMAL]\r\n\\data\\x.pak;" +
                        std::string(32, 'B') + "\r\n");
    const std::map<std::string, std::string> expected = {{"data/x.pak", std::string(32, 'B')},
                                                         {"system/game.exe", std::string(32, 'A')}};
    EXPECT_EQ(readPatchListDigests(text), expected);
}

// What the publisher writes is what the engine cuts: the critical entries in
// their own section, and the normal section holding both.
TEST(PatchListText, TheEngineCutsWhatThePublisherWrote) {
    // The written heading [CRITICAL] is exactly ten characters long, which is what the cut skips;
    // another length would damage the first entry.
    const std::string a = std::string(32, 'A'), b = std::string(32, 'B'), c = std::string(32, 'C');
    // A normal entry stands between two critical ones on purpose: the writer groups by section and
    // keeps the given order within each, so y.dll moves ahead of x.pak.
    const PatchSections sections = cutText(
        composePatchList({{"\\system\\game.exe", a, true}, {"\\data\\x.pak", b, false}, {"\\bin\\y.dll", c, true}}));
    EXPECT_EQ(sections.critical, (TextList{"\\system\\game.exe;" + a, "\\bin\\y.dll;" + c}));
    EXPECT_EQ(sections.normal, (TextList{"\\system\\game.exe;" + a, "\\bin\\y.dll;" + c, "\\data\\x.pak;" + b}));
}

}  // namespace
}  // namespace arvenhold::core
