// The rules behind the publisher: which names it refuses, which files are
// critical, how a byte range is read and which file a URL path may reach.
#include <gtest/gtest.h>

#include "tests/publish/ScratchFiles.h"
#include "tools/publish/ByteRange.h"
#include "tools/publish/CriticalPatterns.h"
#include "tools/publish/NameRules.h"
#include "core/PatchListText.h"
#include "tools/publish/StaticFileServer.h"

namespace arvenhold::publish {
namespace {
namespace fs = std::filesystem;

// Most of these sit just inside a rule's edge: CONSOLE.dll and com10.txt only begin like device
// names, a..b has its dots in the middle, and the last name is exactly 237 characters long, its
// "dir/" not counted.
TEST(NameRules, AcceptsNamesBothAWindowsFolderAndAUrlCarry) {
    EXPECT_TRUE(unpublishableNames({"system/game.exe", "data/Mix-1_b.~v2!$&'()+,=@.pak", "CONSOLE.dll", "com10.txt",
                                    "lpt", "nul_file", "conin", ".hidden", "a..b", "dir/" + std::string(237, 'n')})
                    .empty());
}

TEST(NameRules, RefusesEachUnusableNameWithItsReason) {
    // Each second value is a fragment looked for inside the message, not the whole text. The rules
    // apply to each part of a path, so a bad folder name is refused like a bad file name. Device
    // names match in any case and with any extension, as in Aux.tar.gz. The two bytes c3 a9 are
    // decoded as UTF-8 and reported as one letter, U+00E9.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a b", "holds a blank"},
        {"dir/x;y", "holds \";\""},
        {"q?", "holds \"?\""},
        {"frag#1", "holds \"#\""},
        {"100%", "holds \"%\""},
        {"a*b", "holds \"*\""},
        {"c:d", "holds \":\""},
        {"back\\slash", "holds \"\\\""},
        {"line\nbreak", "control character"},
        {"caf\xc3\xa9", "holds \"\xc3\xa9\" (U+00E9), a letter outside ASCII"},
        {"CON", "device name"},
        {"sub/prn.txt", "device name"},
        {"Aux.tar.gz/file", "device name"},
        {"nUl", "device name"},
        {"COM1.log", "device name"},
        {"lpt9", "device name"},
        {"lpt0", "device name"},
        {"sub/CONOUT$.log", "device name"},
        {"trailing.", "ends in \".\""},
        {"Patchlist.Patchl/x", "name of the patch list"},
        {std::string(238, 'n') + "/x", "238 characters is longer than 237"},
        {"d/" + std::string(255, 'n'), "255 characters is longer than 237"},
    };
    for (const auto& [name, reason] : cases) {
        // The acceptable fine.txt goes along to show that it adds no message, so exactly one must
        // come back. The ASSERT also guards messages[0] below.
        const auto messages = unpublishableNames({"fine.txt", name});
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_NE(messages[0].find(reason), std::string::npos) << name << " -> " << messages[0];
    }
}

TEST(NameRules, RefusesPathsThatCollideOnTheClientOrTheDownloadHost) {
    // Both partners of a case clash are reported, each under its own spelling. A file is served as
    // its path plus ".zip", so the stream of "music" needs the name that the folder "music.zip"
    // already takes.
    const auto messages =
        unpublishableNames({"Data/Map.pak", "data/map.PAK", "data/other.pak", "music", "music.zip/a.ogg"});
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Data/Map.pak: differs from another path only in letter case");
    EXPECT_EQ(messages[1], "data/map.PAK: differs from another path only in letter case");
    EXPECT_NE(messages[2].find("music: its stream \"music.zip\" would collide with a folder"), std::string::npos);
}

TEST(CriticalPatterns, MatchByFileNameOrByWholePathIgnoringCase) {
    // The text mixes in a comment, surrounding blanks, CRLF ends and an empty line, none of which
    // may become part of a pattern.
    const auto patterns =
        CriticalPatterns::fromText("# critical\r\n  system/*.exe \r\n\r\n*.DLL\n/launcher/[ab]?.bin\n");
    // A pattern with a slash must fit the whole path, and its * stops at a slash, so
    // system/sub/game.exe is not critical. *.DLL has no slash and matches the file name at any
    // depth.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"system/game.exe", true}, {"System/Game.EXE", true},  {"system/sub/game.exe", false},
        {"game.exe", false},       {"bin/deep/x.dll", true},   {"x.dll.bak", false},
        {"launcher/a1.bin", true}, {"launcher/c1.bin", false}, {"other/launcher/a1.bin", false},
        {"# critical", false},
    };
    for (const auto& [path, critical] : cases) EXPECT_EQ(patterns.matches(path), critical) << path;
    // The two paths use up the first two patterns. The one left over is reported without its
    // leading slash.
    EXPECT_EQ(patterns.unmatched({"system/game.exe", "a.dll"}), std::vector<std::string>{"launcher/[ab]?.bin"});
}

TEST(ByteRange, ReadsOneRangeAndFallsBackToTheWholeFile) {
    using Kind = RangeRequest::Kind;
    // For kinds other than partial, first and length are placeholders that the loop doesn't
    // compare.
    struct Case {
        const char* header;
        Kind kind;
        std::uint64_t first, length;
    };
    // The file is 100 bytes long, so the last valid offset is 99. An end past it is cut back:
    // 95-500 gives bytes 95 to 99, length 5. A suffix longer than the file starts at 0 and is
    // still partial. A malformed, reversed or multiple range falls back to the whole file, while a
    // well-formed one that selects no byte is unsatisfiable.
    const std::vector<Case> cases = {
        {"", Kind::whole, 0, 0},
        {"bytes=0-9", Kind::partial, 0, 10},
        {"bytes=90-", Kind::partial, 90, 10},
        {"bytes=95-500", Kind::partial, 95, 5},
        {"bytes=-5", Kind::partial, 95, 5},
        {"bytes=-500", Kind::partial, 0, 100},
        {"bytes=99-99", Kind::partial, 99, 1},
        {"bytes=100-", Kind::unsatisfiable, 0, 0},
        {"bytes=100-200", Kind::unsatisfiable, 0, 0},
        {"bytes=-0", Kind::unsatisfiable, 0, 0},
        {"bytes=5-1", Kind::whole, 0, 0},
        {"bytes=0-1,5-6", Kind::whole, 0, 0},
        {"bytes=x-1", Kind::whole, 0, 0},
        {"items=0-1", Kind::whole, 0, 0},
    };
    for (const auto& c : cases) {
        const RangeRequest range = parseRangeHeader(c.header, 100);
        EXPECT_EQ(range.kind, c.kind) << c.header;
        if (c.kind == Kind::partial) {
            EXPECT_EQ(range.range.first, c.first) << c.header;
            EXPECT_EQ(range.range.length, c.length) << c.header;
        }
    }
    // An empty file has no byte 0, so even an open range from the start cannot be met.
    EXPECT_EQ(parseRangeHeader("bytes=0-", 0).kind, Kind::unsatisfiable);
}

TEST(RequestPath, ReachesOnlyRegularFilesInsideTheTree) {
    testing::ScratchFolder scratch;
    const fs::path root = scratch / "www";
    testing::writeFile(root / "patchlist_1/patchlist.patchl", "list");
    testing::writeFile(root / "patchlist_1/patchlist.patchl.arvenhold-tmp", "half");
    testing::writeFile(root / ".arvenhold-publish/server-1.state", "state");
    // The target is relative to the link's own folder, so this link stays inside the root yet
    // leads to a state file. It must be refused for where it ends, not for its name.
    fs::create_symlink(".arvenhold-publish/server-1.state", root / "state-link");
    testing::writeFile(scratch / "secret.txt", "secret");
    fs::create_symlink(scratch / "secret.txt", root / "out-link");
    fs::create_symlink("patchlist_1/patchlist.patchl", root / "in-link");
    // Results are compared as canonical paths, so /in-link must yield the file it points to.
    const fs::path list = fs::canonical(root / "patchlist_1/patchlist.patchl");
    const fs::path canonicalRoot = fs::canonical(root);

    // Repeated slashes count as one. The patch program needs this, as it asks for
    // /patchlist_N//patchlist.patchl.
    for (const char* path : {"/patchlist_1/patchlist.patchl", "/patchlist_1//patchlist.patchl",
                             "//patchlist_1///patchlist.patchl", "/in-link"}) {
        EXPECT_EQ(resolveRequestPath(canonicalRoot, path), list) << path;
    }
    // Dot segments are refused even when they would lead back into the tree, and so are folders,
    // backslashes, unfinished .arvenhold-tmp files and the publisher's state folder, also when
    // reached through doubled slashes.
    for (const char* path :
         {"/", "/patchlist_1", "/patchlist_1/", "/missing", "/../secret.txt",
          "/patchlist_1/../patchlist_1/patchlist.patchl", "/./patchlist_1/patchlist.patchl",
          "/patchlist_1\\patchlist.patchl", "/out-link", "/patchlist_1/patchlist.patchl.arvenhold-tmp",
          "/.arvenhold-publish/server-1.state", "//.arvenhold-publish//server-1.state", "/state-link"}) {
        EXPECT_FALSE(resolveRequestPath(canonicalRoot, path).has_value()) << path;
    }
}

}  // namespace
}  // namespace arvenhold::publish
