/*
 * Checks how a client folder is named after a server, which folders a launcher may use and which
 * it must not. Names and rules are tested on paths that need not exist; only the link test creates
 * folders on disk, because a link can be recognised only by resolving it.
 */
#include "core/OwnClientFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace arvenhold::core {
namespace {

// Separators and other reserved characters become '_', and dots and spaces at the ends are
// dropped: "../../.ssh" turns into ".._.._.ssh" and then "_.._.ssh". If nothing usable is left, or
// the name is a reserved device name such as CON, the server's number is used. The limit is 64
// bytes: 63 letters and a two-byte "й" make 65, so the whole character goes and 63 remain.
TEST(OwnClientFolderTest, NamesAreOnePlainFolderNameOrTheServersNumber) {
    const struct {
        std::int32_t server;
        std::string name;
        std::string folder;
    } cases[] = {
        {1, "Emberfall", "Emberfall"},
        {2, "Duskmoor of the Northern Marches", "Duskmoor of the Northern Marches"},
        {3, "../../.ssh", "_.._.ssh"},
        {3, "..", "3"},
        {4, "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {1, " \tname. ", "_name"},
        {2, "", "2"},
        {2, "///", "2"},
        {4, "CON", "4"},
        {1, "Сумрак", "Сумрак"},
        {1, std::string(70, 'x'), std::string(64, 'x')},
        {1, std::string(63, 'x') + "й", std::string(63, 'x')},  // a character is not cut in half
    };
    for (const auto& c : cases) EXPECT_EQ(ownClientFolderName(c.server, c.name), c.folder) << c.name;
}

TEST(OwnClientFolderTest, ALauncherStartedInItsFolderKeepsTheWorkingDirectoryAndOneApartGetsOwnFolders) {
    const std::filesystem::path home = "/home/player";
    const std::filesystem::path data = "/home/player/.local/share/Arvenhold";

    // The first two folders differ only by a trailing slash and must count as one. A plain path
    // comparison would see them as different, because the slash adds an empty last element.
    const ClientFolderRules inGameFolder = clientFolderRules("/games/arvenhold", "/games/arvenhold/", home, data);
    EXPECT_TRUE(inGameFolder.ownFoldersRoot.empty());
    EXPECT_EQ(inGameFolder.forbidden, std::vector<std::filesystem::path>{home});

    const ClientFolderRules fromMenu = clientFolderRules(home, "/usr/bin", home, data);
    // With the two folders apart, client folders go below the data folder, and the second folder
    // becomes forbidden next to home.
    EXPECT_EQ(fromMenu.ownFoldersRoot, data);
    EXPECT_EQ(fromMenu.forbidden, (std::vector<std::filesystem::path>{home, "/usr/bin"}));
}

TEST(OwnClientFolderTest, ForbiddenFoldersMatchWhateverTheSpelling) {
    const std::vector<std::filesystem::path> forbidden{"/home/player", "/usr/bin"};
    EXPECT_TRUE(isForbiddenClientFolder("/home/player/", forbidden));
    EXPECT_TRUE(isForbiddenClientFolder("/home/player/games/..", forbidden));
    EXPECT_TRUE(isForbiddenClientFolder("/usr/bin", forbidden));
    // Only the folder itself is forbidden, not what lies below it; a prefix comparison would
    // wrongly refuse this one.
    EXPECT_FALSE(isForbiddenClientFolder("/home/player/games", forbidden));
    EXPECT_FALSE(isForbiddenClientFolder("/home/player/games", {}));
}

TEST(OwnClientFolderTest, AForbiddenFolderReachedThroughALinkIsForbidden) {
    const auto base = std::filesystem::temp_directory_path() / "own-client-folder-test";
    // The name is fixed, so leftovers of an interrupted run would make creating the link fail and
    // the test skip.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "home");
    std::error_code linkError;
    // The error_code form keeps a system without links from failing the test with an exception.
    // The skip below returns at once, which is why the folder is removed before it.
    std::filesystem::create_directory_symlink(base / "home", base / "link", linkError);
    if (linkError) {
        std::filesystem::remove_all(base);
        GTEST_SKIP() << "this system makes no links here: " << linkError.message();
    }
    EXPECT_TRUE(isForbiddenClientFolder(base / "link", {base / "home"}));
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace arvenhold::core
