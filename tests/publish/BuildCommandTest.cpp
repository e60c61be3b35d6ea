// The build command as an operator runs it: a client folder in, a patch list
// and bzip2 streams out, checked with the system's bzip2 and md5sum.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "tests/publish/PublishTool.h"
#include "tests/publish/ScratchFiles.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;

// Takes the first 32 characters of md5sum's line, which are the hex digest in front of the file
// name, and turns them to upper case because the patch list writes its digests that way. The path
// must hold no backslash or line feed: md5sum begins such a line with a backslash, which would
// shift the digest by one.
std::string systemMd5(const fs::path& file) {
    ProgramResult result = runProgram({"/usr/bin/md5sum", file.string()});
    EXPECT_EQ(result.exitCode, 0);
    std::string digest = result.output.substr(0, 32);
    std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::toupper(c); });
    return digest;
}

// The -c sends the bytes to standard output and leaves the published stream in place; with -d
// alone bzip2 would delete it after unpacking, and later checks on the same folder would fail.
std::string systemBunzip(const fs::path& stream) {
    ProgramResult result = runProgram({"/usr/bin/bzip2", "-dc", stream.string()});
    EXPECT_EQ(result.exitCode, 0) << stream;
    return result.output;
}

// Inode and modification time together show whether a stream was left alone: a new file renamed
// over it has another inode, and a write in place moves the time. Nanoseconds count because two
// builds can run within one second.
struct StreamIdentity {
    ino_t inode;
    struct timespec modified;
};

StreamIdentity identityOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return {info.st_ino, info.st_mtim};
}

class BuildCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The set covers an empty file, incompressible and very compressible content, a length
        // that is an exact multiple of 65536, and folders nested three deep. Tests that edit the
        // client folder do not update this map, so it holds the first contents only.
        files_ = {
            {"system/game.exe", randomBytes(4000, 1)},
            {"system/engine.dll", std::string(5000, 'e')},
            {"data/maps/deep/world.pak", randomBytes(65536 * 2, 2)},
            {"empty.cfg", ""},
            {"readme.txt", "Arvenhold readme\n"},
        };
        for (const auto& [path, bytes] : files_) writeFile(client / path, bytes);
    }

    // Options go in front of the two folders. Server 1 is fixed because stream() and listText()
    // look in patchlist_1; both also read only from `out`, so a test that builds elsewhere has to
    // compare the folders itself.
    ProgramResult build(const fs::path& outDir, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"build", "--server", "1"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(client.string());
        arguments.push_back(outDir.string());
        return runPublish(arguments);
    }

    fs::path stream(const std::string& relative) const { return out / "patchlist_1" / (relative + ".zip"); }
    std::string listText() const { return readFile(out / "patchlist_1" / "patchlist.patchl"); }
    // The digest is taken from the client file at the moment of the call, so after a test rewrites
    // a file this gives the line the next build must write. The list path is passed apart from the
    // file path because it has backslashes and a leading one.
    std::string entry(const std::string& listPath, const std::string& relative) const {
        return listPath + ";" + systemMd5(client / relative) + "\r\n";
    }

    // Must stay the first field: the initialisers of `client` and `out` below use it, and fields
    // are initialised in the order they are declared.
    ScratchFolder scratch;
    fs::path client = scratch / "client";
    fs::path out = scratch / "out";
    std::map<std::string, std::string> files_;
};

TEST_F(BuildCommand, ListsEveryFileWithItsDigestAndPublishesItAsOneBzip2Stream) {
    // The last pattern has no folder and is in capitals, yet must catch system/engine.dll: a
    // pattern without a slash applies at any depth and letter case does not matter. The comment
    // line and the blank line must select nothing.
    writeFile(scratch / "critical.txt", "# files the quick check verifies\nsystem/*.exe\n\n*.DLL\n");
    ProgramResult result = build(out, {"--critical", (scratch / "critical.txt").string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    // Within each section the entries are sorted by path, so engine.dll comes before game.exe
    // although the pattern for .exe stands first in the file.
    const std::string expected = "[CRITICAL]\r\n" + entry("\\system\\engine.dll", "system/engine.dll") +
                                 entry("\\system\\game.exe", "system/game.exe") + "[NORMAL]\r\n" +
                                 entry("\\data\\maps\\deep\\world.pak", "data/maps/deep/world.pak") +
                                 entry("\\empty.cfg", "empty.cfg") + entry("\\readme.txt", "readme.txt");
    EXPECT_EQ(listText(), expected);
    for (const auto& [path, bytes] : files_) EXPECT_EQ(systemBunzip(stream(path)), bytes) << path;
    EXPECT_NE(result.output.find("5 added"), std::string::npos) << result.output;
}

TEST_F(BuildCommand, WithoutCriticalPatternsEveryEntryIsNormal) {
    ASSERT_EQ(build(out).exitCode, 0);
    // The [CRITICAL] header is written even when its section is empty, directly followed by
    // [NORMAL].
    EXPECT_TRUE(listText().starts_with("[CRITICAL]\r\n[NORMAL]\r\n\\data\\maps\\deep\\world.pak;")) << listText();
}

TEST_F(BuildCommand, SameInputGivesByteIdenticalOutput) {
    ASSERT_EQ(build(out).exitCode, 0);
    // The second build goes to a folder of its own, so it has no earlier streams to keep and must
    // compress every file afresh.
    ASSERT_EQ(build(scratch / "again").exitCode, 0);
    EXPECT_EQ(folderContent(out / "patchlist_1"), folderContent(scratch / "again" / "patchlist_1"));
}

TEST_F(BuildCommand, RebuildKeepsUnchangedStreamsAndFollowsEveryChange) {
    ASSERT_EQ(build(out).exitCode, 0);
    const StreamIdentity kept = identityOf(stream("system/game.exe"));
    writeFile(client / "readme.txt", "Arvenhold readme, second edition\n");
    fs::remove(client / "data/maps/deep/world.pak");
    writeFile(client / "system/new.bin", "new");

    ProgramResult result = build(out);
    ASSERT_EQ(result.exitCode, 0) << result.output;

    // Equal identities prove that the stream was neither replaced nor rewritten; comparing its
    // content would not, since compressing the same file again gives the same bytes.
    const StreamIdentity after = identityOf(stream("system/game.exe"));
    EXPECT_EQ(after.inode, kept.inode);
    EXPECT_EQ(after.modified.tv_sec, kept.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, kept.modified.tv_nsec);
    EXPECT_EQ(systemBunzip(stream("readme.txt")), "Arvenhold readme, second edition\n");
    EXPECT_EQ(systemBunzip(stream("system/new.bin")), "new");
    EXPECT_FALSE(fs::exists(stream("data/maps/deep/world.pak")));
    EXPECT_FALSE(fs::exists(out / "patchlist_1" / "data")) << "folders left empty are removed";
    EXPECT_EQ(listText().find("world.pak"), std::string::npos);
    EXPECT_NE(listText().find(entry("\\readme.txt", "readme.txt")), std::string::npos);
    // Of the five first files readme.txt changed and world.pak went, which leaves game.exe,
    // engine.dll and empty.cfg as the 3 unchanged; new.bin is the 1 added.
    for (const char* line : {"added system/new.bin", "changed readme.txt", "removed data/maps/deep/world.pak",
                             "1 added, 1 changed, 1 removed, 3 unchanged"}) {
        EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
    }
}

TEST_F(BuildCommand, StreamWrittenAfterTheListIsCompressedAgain) {
    // A build that stopped between renaming its streams and writing its list
    // leaves streams that do not match the list in force.
    ASSERT_EQ(build(out).exitCode, 0);
    writeFile(stream("readme.txt"), "not what the list says");
    // Two seconds past the list's time puts the stream clearly after it, whatever the time
    // resolution of the file system. The client file itself is untouched, so only the stream's
    // time can tell the build that it must compress again.
    const auto later = fs::last_write_time(out / "patchlist_1" / "patchlist.patchl") + std::chrono::seconds(2);
    fs::last_write_time(stream("readme.txt"), later);

    ASSERT_EQ(build(out).exitCode, 0);
    EXPECT_EQ(systemBunzip(stream("readme.txt")), files_["readme.txt"]);
}

TEST_F(BuildCommand, RefusesNamesTheLauncherCannotCarryAndWritesNothing) {
    ASSERT_EQ(build(out).exitCode, 0);
    const auto before = folderContent(out);
    // The long name is 234 + 4 = 238 characters, one over the limit. The entry
    // readme.txt.zip/inner.txt needs a folder where the stream of readme.txt already has its file.
    // The GAME.EXE entry needs a file system that tells letter case apart, or it would overwrite
    // game.exe.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"with blank.txt", "holds a blank"},
        {"semi;colon.txt", "holds \";\""},
        {"what?.txt", "holds \"?\""},
        {"hash#.txt", "holds \"#\""},
        {"per%41cent.txt", "holds \"%\""},
        {"back\\slash.txt", "holds \"\\\""},
        {"co:lon.txt", "holds \":\""},
        {"tab\there.txt", "control character"},
        {"Карта.dat", "holds \"К\" (U+041A), a letter outside ASCII"},
        {"sub/aux.dat", "device name"},
        {"Lpt7", "device name"},
        {"system/GAME.EXE", "only in letter case"},
        {"readme.txt.zip/inner.txt", "collide with a folder"},
        {std::string(234, 'n') + ".pak", "238 characters is longer than 237"},
    };
    // All bad names lie in the folder at once, so the build has to report every one of them in a
    // single run instead of stopping at the first.
    for (const auto& [name, reason] : refused) writeFile(client / name, "x");

    ProgramResult result = build(out);
    EXPECT_NE(result.exitCode, 0);
    for (const auto& [name, reason] : refused) {
        EXPECT_NE(result.output.find(reason), std::string::npos) << name << "\n" << result.output;
    }
    // A clash is reported under both names, so system/game.exe and readme.txt appear although each
    // is fine alone. The tab is printed as \x09 to stay visible.
    for (const char* shown : {"with blank.txt:", "semi;colon.txt:", "tab\\x09here.txt:", "Карта.dat:", "sub/aux.dat:",
                              "Lpt7:", "system/GAME.EXE:", "system/game.exe:", "readme.txt:"}) {
        EXPECT_NE(result.output.find(shown), std::string::npos) << shown << "\n" << result.output;
    }
    EXPECT_EQ(folderContent(out), before);
}

TEST_F(BuildCommand, SymlinksArePublishedOnlyWhenTheyStayInsideTheClientFolder) {
    // A relative link target counts from the folder of the link, so ../system/game.exe seen from
    // data/ is still inside the client folder.
    fs::create_symlink("../system/game.exe", client / "data/game-link.exe");
    ASSERT_EQ(build(out).exitCode, 0);
    EXPECT_EQ(systemBunzip(stream("data/game-link.exe")), files_["system/game.exe"]);

    writeFile(scratch / "outside.txt", "secret");
    fs::create_symlink(scratch / "outside.txt", client / "escape.txt");
    // Built into a folder that does not exist yet, so the last check can show that the refusal
    // comes before even the output folder is made.
    ProgramResult result = build(scratch / "second");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("escape.txt: symlink pointing outside the client folder"), std::string::npos)
        << result.output;
    EXPECT_FALSE(fs::exists(scratch / "second"));
}

}  // namespace
}  // namespace arvenhold::publish::testing
