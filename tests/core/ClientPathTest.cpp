#include "core/ClientPath.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

namespace arvenhold::core {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;

TEST(ClientPath, PlainRelativePathsMapBelowTheClientDirectory) {
    TempDir dir;
    EXPECT_EQ(localPathFor(dir.path(), "\\system\\game.exe"), dir.path() / "system" / "game.exe");
    EXPECT_EQ(localPathFor(dir.path(), "\\a\\b\\c\\d.dat"), dir.path() / "a" / "b" / "c" / "d.dat");
    EXPECT_EQ(localPathFor(dir.path(), "\\Option.ini"), dir.path() / "Option.ini");
    EXPECT_EQ(localPathFor(dir.path(), "\\.hidden\\console.d\\CONSOLE.txt"),
              dir.path() / ".hidden" / "console.d" / "CONSOLE.txt");
    EXPECT_EQ(localPathFor(dir.path(), "\\COM10.txt"), dir.path() / "COM10.txt");
}

TEST(ClientPath, RefusesPathsThatCouldLeaveTheClientDirectory) {
    TempDir dir;
    const char* refused[] = {
        "",                    // empty
        "system\\game.exe",    // no leading backslash
        "/etc/passwd",         // absolute
        "\\..\\outside.txt",   // parent component
        "\\a\\..\\..\\x",      // climbs back out
        "\\a\\.\\x",           // current-directory component
        "\\\\server\\share",   // network path
        "\\a\\\\b",            // empty component
        "\\a\\",               // trailing separator
        "C:\\Windows\\x.dll",  // drive letter
        "\\C:\\x",             // drive letter inside
        "\\file.txt:stream",   // alternate stream
        "\\NUL",               // device names, any case, any extension
        "\\nul.txt",
        "\\sub\\Con.tar.gz",
        "\\AUX .txt",
        "\\com1",
        "\\LPT9.log",
        "\\prn",
        "\\COM0.txt",
        "\\sub\\CONIN$",
        "\\lpt\xC2\xB2.dat",
        "\\name.",  // Windows drops trailing dots and blanks
        "\\name ",
        "\\a?b",  // characters a name or a URL path cannot carry
        "\\a#b",
        "\\a*b",
        "\\a\tb",
        "\\a/../..\\x",  // slashes separate too
    };
    for (const char* relative : refused) EXPECT_FALSE(localPathFor(dir.path(), relative)) << '"' << relative << '"';
}

// Links need a privilege on Windows: the rule is checked on POSIX.
#ifndef _WIN32
TEST(ClientPath, SymbolicLinksMayNotLeadOutside) {
    TempDir root;
    const fs::path client = root.path() / "client";
    fs::create_directories(client / "inner");
    fs::create_directories(root.path() / "outside");
    fs::create_directory_symlink(root.path() / "outside", client / "away");
    fs::create_directory_symlink(client / "inner", client / "alias");
    fs::create_symlink(root.path() / "outside" / "file", client / "file-away");
    fs::create_symlink(root.path() / "nowhere", client / "dangling");

    EXPECT_FALSE(localPathFor(client, "\\away\\evil.txt"));
    EXPECT_FALSE(localPathFor(client, "\\away"));
    EXPECT_FALSE(localPathFor(client, "\\dangling"));
    writeFile(root.path() / "outside" / "file", "x");
    EXPECT_FALSE(localPathFor(client, "\\file-away"));
    EXPECT_EQ(localPathFor(client, "\\alias\\ok.txt"), client / "alias" / "ok.txt");
}
#endif

// Patch lists are UTF-8; a path made from such a name in the system's code
// page (what Windows does with a plain std::string) names another file.
std::string utf8NameOf(const fs::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

TEST(ClientPath, Utf8NamesBecomeTheSameNamesOnDisk) {
    TempDir dir;
    const auto local = localPathFor(dir.path(), "\\\u041a\u043b\u0438\u0435\u043d\u0442\\\u0444\u0430\u0439\u043b.txt");
    ASSERT_TRUE(local);
    writeFile(*local, "x");
    const fs::path folder = *fs::directory_iterator(dir.path());
    EXPECT_EQ(utf8NameOf(folder), "\u041a\u043b\u0438\u0435\u043d\u0442");
    EXPECT_EQ(utf8NameOf(fs::directory_iterator(folder)->path()), "\u0444\u0430\u0439\u043b.txt");
}

TEST(ClientPath, ShownNameIsTheLastComponent) {
    EXPECT_EQ(shownName("\\system\\game.exe"), "game.exe");
    EXPECT_EQ(shownName("\\a.txt"), "a.txt");
    EXPECT_EQ(shownName("plain"), "plain");
}

}  // namespace
}  // namespace arvenhold::core
