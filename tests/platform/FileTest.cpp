/*
 * Exercises the platform layer's file functions on real files, then the choice of settings
 * folders. Each file test works in a TempDir of its own, prepares and inspects files with the
 * helpers from tests/common, and leaves only the step being tested to the platform code. Handles
 * and temporaries sit in inner blocks, so that their destructors have run before the result is
 * examined. Several tests also compare the folder's full listing, which exposes leftovers that a
 * content check would miss.
 */
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/SettingsFolder.h"
#include "platform/SiblingTempFile.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace arvenhold::platform {
namespace {

namespace fs = std::filesystem;
using testing::filesBelow;
using testing::makeSymlink;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Bytes that a text-mode C runtime would translate or stop at.
const std::string awkwardBytes = std::string(
    "one\r\ntwo\nthree\x1a"
    "four\r\r\n\x1a");

TEST(File, ReadsAndWritesEveryByteUntranslated) {
    TempDir dir;
    const fs::path file = dir.path() / "bytes.bin";
    {
        const auto out = openFile(file, FileAccess::createNew);
        ASSERT_TRUE(writeAll(out.get(), awkwardBytes.data(), awkwardBytes.size()));
    }
    EXPECT_EQ(readFile(file), awkwardBytes);
    const auto in = openFile(file, FileAccess::read);
    // Room for more than the 23 bytes written, so that bytes added by a translation would show in
    // the comparison.
    std::string back(64, '\0');
    const auto n = readSome(in.get(), back.data(), back.size());
    // Must stop the test here: a negative count cast to size_t would ask resize for an enormous
    // string.
    ASSERT_GE(n, 0);
    back.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(back, awkwardBytes);
}

TEST(File, CreateNewRefusesAnExistingFile) {
    TempDir dir;
    writeFile(dir.path() / "taken", "old");
    EXPECT_FALSE(tryOpenFile(dir.path() / "taken", FileAccess::createNew).valid());
    // Read straight after the failed open, before another call can overwrite errno.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(dir.path() / "taken"), "old");
}

// Windows' rename() keeps an existing target; an update replaces files that
// are there.
TEST(File, ReplacesAnExistingFile) {
    TempDir dir;
    writeFile(dir.path() / "new", "new content");
    writeFile(dir.path() / "target", "old");
    ASSERT_TRUE(replaceFile(dir.path() / "new", dir.path() / "target")) << errno;
    EXPECT_EQ(readFile(dir.path() / "target"), "new content");
    EXPECT_EQ(filesBelow(dir.path()), std::set<std::string>{"target"});
}

// A cut to the length the file already has changes nothing but the
// position, which goes to the end as after any other cut.
TEST(File, CutSetsTheLengthAndWritesGoOnAtTheEnd) {
    // From "abcdef", 3 shortens, 6 keeps, 0 empties and 8 grows the file with two zero bytes. That
    // last text needs its explicit length 9, as a plain literal would end at the first NUL.
    const struct {
        std::int64_t length;
        std::string after;
    } cases[] = {{3, "abcX"}, {6, "abcdefX"}, {0, "X"}, {8, std::string("abcdef\0\0X", 9)}};
    TempDir dir;
    const fs::path file = dir.path() / "stream";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        writeFile(file, "abcdef");
        {
            const auto fd = openFile(file, FileAccess::readWrite);
            ASSERT_TRUE(cutFile(fd.get(), c.length)) << errno;
            EXPECT_EQ(fileSize(fd.get()), c.length);
            // No seek comes before this write: were the position still 0 after the cut to 3, the
            // file would read "Xbc" instead of "abcX".
            ASSERT_TRUE(writeAll(fd.get(), "X", 1));
        }
        EXPECT_EQ(readFile(file), c.after);
    }
}

TEST(AtomicFile, ReplacesAnExistingFileAndLeavesNoTemporary) {
    TempDir dir;
    writeFile(dir.path() / "settings.ini", "old");
    writeFileAtomically(dir.path() / "settings.ini", awkwardBytes);
    EXPECT_EQ(readFile(dir.path() / "settings.ini"), awkwardBytes);
    EXPECT_EQ(filesBelow(dir.path()), std::set<std::string>{"settings.ini"});
}

// Windows refuses to remove a file that is still open.
TEST(SiblingTempFile, AnAbandonedTemporaryIsRemoved) {
    TempDir dir;
    writeFile(dir.path() / "target", "old");
    {
        // Nothing but the write happens before the block ends, so the clean-up is left to the
        // destructor.
        SiblingTempFile file(dir.path() / "target");
        file.write("partial");
    }
    EXPECT_EQ(filesBelow(dir.path()), std::set<std::string>{"target"});
    EXPECT_EQ(readFile(dir.path() / "target"), "old");
}

// A link (on Windows a reparse point) is opened only by a plain read;
// nothing is written through it.
TEST(File, RefusesLinksWhereAsked) {
    TempDir dir;
    writeFile(dir.path() / "real", "x");
    if (!makeSymlink(dir.path() / "real", dir.path() / "link")) GTEST_SKIP() << "this system makes no links here";
    EXPECT_TRUE(tryOpenFile(dir.path() / "link", FileAccess::read).valid());
    for (auto access :
         {FileAccess::readRefusingLinks, FileAccess::createNew, FileAccess::createOrTruncate, FileAccess::readWrite}) {
        EXPECT_FALSE(tryOpenFile(dir.path() / "link", access).valid()) << static_cast<int>(access);
    }
    // Shows that no refused open emptied the file behind the link, as createOrTruncate would by
    // following it.
    EXPECT_EQ(readFile(dir.path() / "real"), "x");
}

// Sets an environment variable for one test and restores it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before set() runs, because changing the environment may
        // invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedVariable() { set(old_); }

private:
    void set(const std::string& value) {
#ifdef _WIN32
        ::_putenv_s(name_, value.c_str());
#else
        ::setenv(name_, value.c_str(), 1);
#endif
    }
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // below do.
    const char* name_;
    std::string old_;
};

TEST(SettingsFolder, FollowsTheSystemsConvention) {
#ifdef _WIN32
    ScopedVariable appData("APPDATA", "C:\\Users\\player\\AppData\\Roaming");
    EXPECT_EQ(userSettingsFolder(), fs::path("C:\\Users\\player\\AppData\\Roaming") / "Arvenhold");
#else
    ScopedVariable configHome("XDG_CONFIG_HOME", "/home/player/.config-elsewhere");
    EXPECT_EQ(userSettingsFolder(), fs::path("/home/player/.config-elsewhere/arvenhold"));
    // Expected while XDG_CONFIG_HOME is still redirected: the user's variable must not move the
    // system folder.
    EXPECT_EQ(systemSettingsFolder(), fs::path("/etc/arvenhold"));
#endif
}

}  // namespace
}  // namespace arvenhold::platform
