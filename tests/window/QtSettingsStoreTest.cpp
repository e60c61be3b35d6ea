/*
 * Checks the settings store and the service settings, both kept in INI files, against files in
 * temporary directories. The store tests write through one store object, then read the raw text, a
 * plain QSettings or a freshly opened store, so that a value has to have reached the disk. The
 * service tests write a small file and pass it with a set of built-in hosts to the functions under
 * test, so each result can be traced to the file or to the built-in value. Files later in a list
 * win, but only for the keys they name.
 */
#include "app/QtSettingsStore.h"
#include "app/ServiceSettingsFile.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace arvenhold::app {
namespace {

// Gives an empty string when the file cannot be opened, so a search in the result simply finds
// nothing.
std::string fileText(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the text is
// there for the next line. The folder has to exist already.
void writeFile(const QString& path, const std::string& text) { std::ofstream(path.toStdString()) << text; }

class QtSettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from `dir`, so it must be declared after it. The subfolder does not exist at first,
    // which leaves its creation to the store's first write.
    QString file = dir.filePath("Morrowick/Arvenhold.ini");
};

TEST_F(QtSettingsStoreTest, MissingFileSectionOrKeyGivesTheDefault) {
    auto store = QtSettingsStore::openIniFile(file);
    EXPECT_EQ(store->ReadInteger("Settings", "language", 1), 1);
    EXPECT_EQ(store->ReadString("Settings", "lastUpdate2", "unknown"), "unknown");
    // From here on the file, one section and one key exist, so the next two reads miss only the
    // section and only the key.
    store->WriteInteger("Settings", "Language", 0);
    EXPECT_EQ(store->ReadString("Other", "Language", "none"), "none");
    EXPECT_EQ(store->ReadString("Settings", "serverNum", "none"), "none");
}

TEST_F(QtSettingsStoreTest, KeysMatchWithoutRegardToCaseAndKeepTheirFirstSpelling) {
    auto store = QtSettingsStore::openIniFile(file);
    store->WriteInteger("Settings", "Language", 0);
    EXPECT_EQ(store->ReadInteger("Settings", "language", 1), 0);
    EXPECT_EQ(store->ReadInteger("settings", "LANGUAGE", 1), 0);
    store->WriteInteger("Settings", "language", 1);

    // A separate QSettings sees the keys as they are spelled in the file: the write to "language"
    // must have changed "Language" and added no second key.
    QSettings raw(file, QSettings::IniFormat);
    raw.beginGroup("Settings");
    EXPECT_EQ(raw.childKeys(), QStringList{"Language"});
    EXPECT_EQ(raw.value("Language").toString(), "1");
}

TEST_F(QtSettingsStoreTest, EveryWriteIsOnDiskWhenItReturns) {
    auto store = QtSettingsStore::openIniFile(file);
    store->WriteString("Settings", "ClientDirectory2", "/games/two");
    // The store is still open here, so the write cannot have waited for its destructor or for a
    // later sync.
    EXPECT_NE(fileText(file).find("ClientDirectory2=/games/two"), std::string::npos);
    store->WriteInteger("Settings", "serverNum", 4);
    EXPECT_NE(fileText(file).find("serverNum=4"), std::string::npos);
}

TEST_F(QtSettingsStoreTest, HandEditedValuesFollowTheStoreRules) {
    // writeFile() creates no folders, and here the file has to exist before the store opens it.
    QDir().mkpath(dir.filePath("Morrowick"));
    writeFile(file,
              "[settings]\nSERVERNUM=abc\nlanguage=\nClientDirectory1=\nClientDirectory2=/a, /b\n"
              "lastUpdate3=-2\n");
    auto store = QtSettingsStore::openIniFile(file);
    // "abc" is no number, so the default 3 is given. The empty language below also falls back as
    // an integer, but an empty string is a value of its own and hides the default "/cwd".
    EXPECT_EQ(store->ReadInteger("Settings", "serverNum", 3), 3);
    EXPECT_EQ(store->ReadInteger("Settings", "Language", 1), 1);
    EXPECT_EQ(store->ReadString("Settings", "ClientDirectory1", "/cwd"), "");
    // QSettings takes an unquoted comma for a list separator and drops the space after it. The
    // store joins the parts again with a bare comma, so "/a, /b" comes back as "/a,/b".
    EXPECT_EQ(store->ReadString("Settings", "ClientDirectory2", "/cwd"), "/a,/b");
    EXPECT_EQ(store->ReadInteger("Settings", "LASTUPDATE3", 0), -2);
    store->WriteInteger("Settings", "serverNum", 2);
    // The write under another spelling has to replace the hand-written SERVERNUM, and a new store
    // must find the 2 under a third spelling.
    EXPECT_EQ(QtSettingsStore::openIniFile(file)->ReadInteger("SETTINGS", "servernum", 3), 2);
}

TEST_F(QtSettingsStoreTest, TextsKeepTheirCharacters) {
    auto store = QtSettingsStore::openIniFile(file);
    // Holds characters with a meaning in INI files (comma, equals sign, semicolon, hash,
    // backslash) and letters outside ASCII. Unlike the hand-edited path above, a text written by
    // the store keeps its comma and space.
    const std::string directory = "/home/игрок/Games, Arvenhold=1;#x \\y";
    store->WriteString("Settings", "ClientDirectory1", directory);
    EXPECT_EQ(QtSettingsStore::openIniFile(file)->ReadString("Settings", "ClientDirectory1", ""), directory);
}

TEST(ServiceSettingsFile, OverridesOnlyTheHostsItNames) {
    QTemporaryDir dir;
    core::ServiceHosts build{"build.download", "build.custom", "build.web", {}};
    QString file = dir.filePath("Arvenhold.ini");

    // The file does not exist yet, which leaves the built-in hosts as they are.
    EXPECT_EQ(applyServiceSettingsFile(build, file.toStdString()).downloadHost, "build.download");

    // Covers a comment line, spaces around the equals sign, a key in another case and an empty
    // value. The empty CustomListHost counts as not named, so the built-in host stays.
    writeFile(file, "; local service\n[Service]\nDownloadHost = 127.0.0.1:8080\nwebhost=news.local\nCustomListHost=\n");
    core::ServiceHosts hosts = applyServiceSettingsFile(build, file.toStdString());
    EXPECT_EQ(hosts.downloadHost, "127.0.0.1:8080");
    EXPECT_EQ(hosts.customListHost, "build.custom");
    EXPECT_EQ(hosts.webHost, "news.local");
}

TEST(ServiceSettingsFile, DownloadHostListsMirrorsAndNetworkCapsTheRate) {
    QTemporaryDir dir;
    core::ServiceHosts build{"build.download", "build.custom", "build.web", {}};
    QString file = dir.filePath("Arvenhold.ini");
    EXPECT_EQ(maxDownloadRate(file.toStdString()), 0);

    writeFile(file, "[Service]\nDownloadHost = a.example:8080, b.example ,c.example\n[Network]\nMaxRate=5M\n");
    core::ServiceHosts hosts = applyServiceSettingsFile(build, file.toStdString());
    // The first entry becomes the main host and the rest become mirrors in their order, with the
    // spaces around the commas removed.
    EXPECT_EQ(hosts.downloadHost, "a.example:8080");
    EXPECT_EQ(hosts.mirrorDownloadHosts, (std::vector<std::string>{"b.example", "c.example"}));
    // The suffix M counts in units of 1024 * 1024, so 5M is 5242880. A missing file and the
    // unreadable "fast" both give 0.
    EXPECT_EQ(maxDownloadRate(file.toStdString()), 5 * 1024 * 1024);

    writeFile(file, "[Network]\nMaxRate=fast\n");
    EXPECT_EQ(maxDownloadRate(file.toStdString()), 0);
}

// The machine's file (/etc/arvenhold), the one beside the launcher and the
// user's own apply in this order, each winning for what it names.
TEST(ServiceSettingsFile, ALaterFileWinsForWhatItNames) {
    QTemporaryDir dir;
    core::ServiceHosts build{"build.download", "build.custom", "build.web", {}};
    const QString machine = dir.filePath("machine.ini"), beside = dir.filePath("beside.ini"),
                  user = dir.filePath("user.ini");
    // The order of this list is the order of precedence. The middle file is not written until
    // later, so the first round also shows that a missing file is passed over.
    const std::vector<std::filesystem::path> files{machine.toStdString(), beside.toStdString(), user.toStdString()};
    writeFile(machine, "[Service]\nDownloadHost=etc.download\nWebHost=etc.web\n[Network]\nMaxRate=1M\n");
    writeFile(user, "[Service]\nDownloadHost=user.download, user.mirror\n");

    core::ServiceHosts hosts = applyServiceSettingsFiles(build, files);
    EXPECT_EQ(hosts.downloadHost, "user.download");
    // The user's line replaces the download host together with its mirrors, while webHost still
    // comes from the machine's file.
    EXPECT_EQ(hosts.mirrorDownloadHosts, std::vector<std::string>{"user.mirror"});
    EXPECT_EQ(hosts.webHost, "etc.web");
    EXPECT_EQ(hosts.customListHost, "build.custom");
    EXPECT_EQ(maxDownloadRate(files), 1024 * 1024);

    // A written MaxRate=0 counts as named and replaces the machine's 1M, so a later file can lift
    // the cap. The user's file still wins for the download host.
    writeFile(beside, "[Service]\nCustomListHost=beside.custom\nWebHost=beside.web\n[Network]\nMaxRate=0\n");
    hosts = applyServiceSettingsFiles(build, files);
    EXPECT_EQ(hosts.customListHost, "beside.custom");
    EXPECT_EQ(hosts.webHost, "beside.web");
    EXPECT_EQ(hosts.downloadHost, "user.download");
    EXPECT_EQ(maxDownloadRate(files), 0);
}

#ifndef _WIN32
TEST(ServiceSettingsFile, TheMachinesFileComesFirstAndTheUsersLast) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv() may invalidate the pointer from getenv(). `old` is used afterwards
    // only to tell an unset variable from an empty one.
    const std::string kept = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/home/player/.config", 1);
    const auto files = serviceSettingsFiles();
    // The environment is put back before the first check, since a failing ASSERT returns at once
    // and would leave the changed value to later tests.
    old ? ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    // With two entries at least, front() and back() are different files. Others may stand between
    // them.
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ(files.front(), std::filesystem::path("/etc/arvenhold/Arvenhold.ini"));
    EXPECT_EQ(files.back(), std::filesystem::path("/home/player/.config/arvenhold/Arvenhold.ini"));
}
#endif

}  // namespace
}  // namespace arvenhold::app
