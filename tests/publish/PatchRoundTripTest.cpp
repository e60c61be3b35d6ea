// What an operator publishes is what a player gets: build and serve a client
// folder with arvenhold-publish, fetch it into an empty folder with
// arvenhold-patch, compare byte for byte; then publish a change and fetch
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "core/ContentChunker.h"
#include "core/ReservedNames.h"
#include "tests/publish/PublishTool.h"
#include "tests/publish/ScratchFiles.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;

TEST(PatchRoundTrip, FullCheckIntoAnEmptyFolderRebuildsTheClientExactly) {
    ScratchFolder scratch;
    const fs::path client = scratch / "client";
    const fs::path www = scratch / "www";
    const fs::path player = scratch / "player";
    writeFile(client / "system/game.exe", randomBytes(5000, 3));
    // Large enough to be published cut by content with a chunk index.
    const std::string world = randomBytes(core::contentCutFrom + 65536 * 2, 4);
    writeFile(client / "data/maps/deep/world.pak", world);
    writeFile(client / "empty.cfg", "");
    writeFile(client / "readme.txt", std::string(20000, 'r'));
    writeFile(scratch / "critical.txt", "system/*.exe\n");
    fs::create_directories(player);

    ASSERT_EQ(runPublish({"build", "--server", "2", "--critical", (scratch / "critical.txt").string(), client.string(),
                          www.string()})
                  .exitCode,
              0);
    ASSERT_EQ(runPublish({"custom-lists", www.string()}).exitCode, 0);
    BackgroundProgram server({ARVENHOLD_PUBLISH_PROGRAM, "serve", www.string(), "--port", "0"});
    std::smatch match;
    const std::string line = server.firstLine();
    ASSERT_TRUE(std::regex_search(line, match, std::regex(":([0-9]+)/$"))) << line;
    const std::string host = "127.0.0.1:" + match[1].str();
    auto fullCheck = [&] {
        return runProgram({ARVENHOLD_PATCH_PROGRAM, "check", "--full", "--server", "2", "--dir", player.string(),
                           "--download-host", host, "--custom-list-host", host, "--language", "1"});
    };

    ProgramResult first = fullCheck();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    auto installed = folderContent(player);
    installed.erase(std::string(core::directoryLockName));  // every run leaves its lock file
    EXPECT_EQ(installed, folderContent(client));

    writeFile(client / "readme.txt", "second edition");
    fs::remove(client / "empty.cfg");
    const std::string edited = world.substr(0, 1 << 20) + "edit" + world.substr(1 << 20);
    writeFile(client / "data/maps/deep/world.pak", edited);
    ASSERT_EQ(runPublish({"build", "--server", "2", client.string(), www.string()}).exitCode, 0);
    ProgramResult second = fullCheck();
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(readFile(player / "readme.txt"), "second edition");
    EXPECT_NE(second.output.find("Download : readme.txt"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("Download : game.exe"), std::string::npos) << "unchanged files are not fetched again";
    EXPECT_TRUE(readFile(player / "data/maps/deep/world.pak") == edited) << "the old pack brought to the new one";
}

// A publish with a large file cut by content and indexed: the engine with
// deltas off brings an empty and an old folder to the client, the engine
// with deltas brings the old folder there by delta, and a plain client (each
// stream through `bzip2 -d`, each file through `md5sum`) gets the same
// files with the listed digests.
TEST(PatchRoundTrip, AnIndexedPublishReachesTheSameFilesWithAndWithoutDeltasAndByPlainBzip2) {
    ScratchFolder scratch;
    const fs::path client = scratch / "client";
    const fs::path www = scratch / "www";
    std::string pack = randomBytes(6 << 20, 7);
    writeFile(client / "data/pack.dat", pack);
    writeFile(client / "readme.txt", std::string(20000, 'r'));
    ASSERT_EQ(runPublish({"build", "--server", "1", client.string(), www.string()}).exitCode, 0);
    ASSERT_EQ(runPublish({"custom-lists", www.string()}).exitCode, 0);
    const fs::path old = scratch / "old";
    fs::copy(client, old, fs::copy_options::recursive);
    pack.replace(3 << 20, 1 << 20, randomBytes(1 << 20, 8));
    writeFile(client / "data/pack.dat", pack);
    ASSERT_EQ(runPublish({"build", "--server", "1", client.string(), www.string()}).exitCode, 0);
    ASSERT_TRUE(fs::exists(www / "patchlist_1/data/pack.dat.zip.idx"));

    BackgroundProgram server({ARVENHOLD_PUBLISH_PROGRAM, "serve", www.string(), "--port", "0"});
    std::smatch match;
    const std::string line = server.firstLine();
    ASSERT_TRUE(std::regex_search(line, match, std::regex(":([0-9]+)/$"))) << line;
    const std::string host = "127.0.0.1:" + match[1].str();
    const auto check = [&](const fs::path& player, bool delta) {
        fs::create_directories(player);
        std::vector<std::string> arguments{
            ARVENHOLD_PATCH_PROGRAM, "check",           "--full", "--server", "1", "--dir",
            player.string(),         "--download-host", host,     "--verbose"};
        if (!delta) arguments.push_back("--no-delta");
        const ProgramResult result = runProgram(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        auto installed = folderContent(player);
        installed.erase(std::string(core::directoryLockName));
        EXPECT_EQ(installed, folderContent(client)) << player;
        return result.output;
    };
    const fs::path oldByDelta = scratch / "old-by-delta";
    fs::copy(old, oldByDelta, fs::copy_options::recursive);

    // A dry run reports the pack by delta and changes nothing.
    const auto before = folderContent(oldByDelta);
    const ProgramResult dry = runProgram({ARVENHOLD_PATCH_PROGRAM, "check", "--full", "--server", "1", "--dir",
                                          oldByDelta.string(), "--download-host", host, "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.output;
    EXPECT_TRUE(std::regex_search(dry.output, std::regex(R"(would fetch \\data\\pack\.dat: [0-9]+ bytes by delta)")))
        << dry.output;
    EXPECT_NE(dry.output.find("would fetch 1 files (1 by delta): "), std::string::npos) << dry.output;
    EXPECT_EQ(folderContent(oldByDelta), before);
    EXPECT_FALSE(fs::exists(oldByDelta / std::string(core::directoryLockName)));
    for (const auto& [folder, delta] : {std::pair{scratch / "empty", false}, {old, false}, {oldByDelta, true}}) {
        SCOPED_TRACE(folder.string());
        const std::string output = check(folder, delta);
        EXPECT_EQ(output.find("by delta") != std::string::npos, delta) << output;
    }

    // The plain client: the patch list's entries, each stream decompressed
    // whole by bzip2 and digested by md5sum.
    const std::string list = readFile(www / "patchlist_1/patchlist.patchl");
    std::istringstream lines(list.substr(list.find('\n') + 1));
    int files = 0;
    for (std::string entry; std::getline(lines, entry);) {
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
        const auto separator = entry.find(';');
        if (separator == std::string::npos) continue;
        std::string path = entry.substr(1, separator - 1);
        std::replace(path.begin(), path.end(), '\\', '/');
        const fs::path plain = scratch / "plain" / path;
        fs::create_directories(plain.parent_path());
        const ProgramResult digest = runProgram({"/bin/sh", "-c", "bzip2 -d -c \"$0\" > \"$1\" && md5sum \"$1\"",
                                                 (www / "patchlist_1" / (path + ".zip")).string(), plain.string()});
        ASSERT_EQ(digest.exitCode, 0) << digest.output;
        std::string md5 = entry.substr(separator + 1);
        std::transform(md5.begin(), md5.end(), md5.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(digest.output.substr(0, 32), md5) << path;
        ++files;
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(folderContent(scratch / "plain"), folderContent(client));
}

// --download-host alone brings the custom lists from that host too; a
// failure prints, besides the window's text, one line on stderr that says
// what failed, without --verbose.
TEST(PatchRoundTrip, OneHostServesEverythingAndAFailureSaysWhy) {
    ScratchFolder scratch;
    const fs::path client = scratch / "client";
    const fs::path www = scratch / "www";
    const fs::path player = scratch / "player";
    writeFile(client / "system/game.exe", "game");
    ASSERT_EQ(runPublish({"build", "--server", "1", client.string(), www.string()}).exitCode, 0);
    writeFile(scratch / "list1.txt", "custom\r\n");
    ASSERT_EQ(runPublish({"custom-lists", www.string(), (scratch / "list1.txt").string()}).exitCode, 0);
    BackgroundProgram server({ARVENHOLD_PUBLISH_PROGRAM, "serve", www.string(), "--port", "0"});
    std::smatch match;
    const std::string line = server.firstLine();
    ASSERT_TRUE(std::regex_search(line, match, std::regex(":([0-9]+)/$"))) << line;
    const std::string host = "127.0.0.1:" + match[1].str();
    const auto check = [&](const std::string& serverNumber) {
        return runProgram({ARVENHOLD_PATCH_PROGRAM, "check", "--full", "--server", serverNumber, "--dir",
                           player.string(), "--download-host", host, "--language", "1"});
    };

    const ProgramResult installed = check("1");
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    EXPECT_EQ(readFile(player / "system/game.exe"), "game");
    EXPECT_EQ(installed.output.find("arvenhold-patch:"), std::string::npos) << installed.output;

    // Server 3 has no patch list: the window's text, then the cause.
    const ProgramResult missing = check("3");
    EXPECT_NE(missing.output.find("An error occurred, try again later."), std::string::npos) << missing.output;
    EXPECT_NE(missing.output.find("arvenhold-patch: list fetch failed; url http://" + host +
                                  "/patchlist_3//patchlist.patchl; HTTP status 404"),
              std::string::npos)
        << missing.output;

    // A client file that cannot be replaced: the general error, then why.
    writeFile(client / "system/game.exe", "game, second edition");
    ASSERT_EQ(runPublish({"build", "--server", "1", client.string(), www.string()}).exitCode, 0);
    fs::remove(player / "system/game.exe");
    fs::create_directories(player / "system/game.exe/inside");
    const ProgramResult blocked = check("1");
    EXPECT_EQ(blocked.exitCode, 1) << blocked.output;
    EXPECT_NE(blocked.output.find("Error, please try late again"), std::string::npos) << blocked.output;
    EXPECT_TRUE(std::regex_search(blocked.output, std::regex("arvenhold-patch: [a-z ]+ failed; .*game\\.exe")))
        << blocked.output;
}

}  // namespace
}  // namespace arvenhold::publish::testing
