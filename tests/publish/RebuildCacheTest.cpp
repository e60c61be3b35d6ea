// Rebuilds that take a file's digest from the previous build instead of
// reading the file. Whether a file was read shows in the list: content is
// swapped for other content of the same size under the same modification
// time and inode, which only a build that reads the file can notice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/publish/PublishTool.h"
#include "tests/publish/ScratchFiles.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct timespec modifiedAt(const fs::path& file) {
    struct stat info {};
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in functions
    // that return void.
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mtim;
}

void setModified(const fs::path& file, struct timespec when) {
    // The first entry is the access time and the second the modification time. Both carry
    // nanoseconds, so a time taken from modifiedAt() is restored exactly.
    const struct timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// Rewrites the file in place (same inode, same size) and puts its
// modification time back: nothing a stat shows has changed.
void swapContentUnseen(const fs::path& file, const std::string& bytes) {
    const struct timespec before = modifiedAt(file);
    // A different size would show in a stat and defeat the purpose, so the caller must pass
    // exactly as many bytes as the file holds.
    ASSERT_EQ(fs::file_size(file), bytes.size());
    writeFile(file, bytes);
    setModified(file, before);
}

// The tests publish once, change the readme or the cache behind the publisher's back, build again
// and see from the digest in the list whether the readme was read.
class RebuildCache : public ::testing::Test {
protected:
    // Both texts are 14 bytes long and differ only in letter case, so one can replace the other
    // without a change of size while the digests differ.
    static constexpr const char* original = "first edition\n";
    static constexpr const char* swapped = "FIRST EDITION\n";

    void SetUp() override {
        writeFile(client / "system/game.exe", randomBytes(3000, 1));
        // An hour back keeps the file clear of the second in which a build begins, since a file
        // that recent is read again regardless of the cache.
        fs::last_write_time(client / "system/game.exe", fs::file_time_type::clock::now() - 1h);
    }

    // A first build of the original readme, written long before.
    void publishFromScratch() {
        writeFile(client / "readme.txt", original);
        fs::last_write_time(client / "readme.txt", fs::file_time_type::clock::now() - 1h);
        // The cache lies inside the output folder, so this removes it as well and the build starts
        // without one. A failed ASSERT leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        fs::remove_all(out);
        ASSERT_EQ(build().exitCode, 0);
    }

    ProgramResult build() { return runPublish({"build", "--server", "1", client.string(), out.string()}); }
    std::string listText() const { return readFile(out / "patchlist_1" / "patchlist.patchl"); }
    fs::path cacheFile() const { return out / ".arvenhold-publish" / "server-1.state"; }
    // A list line is a backslash, the path, a semicolon, the MD5 digest in capitals and a Windows
    // line ending.
    static std::string readmeEntry(const std::string& content) { return "\\readme.txt;" + md5Text(content) + "\r\n"; }

    static std::string md5Text(const std::string& content) {
        ScratchFolder folder;
        writeFile(folder / "f", content);
        // The digest comes from a system tool, so the expected value does not depend on the
        // publisher's own code. The full path is needed because runProgram() does not search PATH.
        ProgramResult result = runProgram({"/usr/bin/md5sum", (folder / "f").string()});
        std::string digest = result.output.substr(0, 32);
        for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return digest;
    }

    void expectListed(const std::string& content, const ProgramResult& result) const {
        EXPECT_NE(listText().find(readmeEntry(content)), std::string::npos) << listText() << result.output;
    }

    ScratchFolder scratch;
    fs::path client = scratch / "client";
    fs::path out = scratch / "out";
};

TEST_F(RebuildCache, FileWithTheRecordedStatIsNotReadAgain) {
    ASSERT_NO_FATAL_FAILURE(publishFromScratch());
    swapContentUnseen(client / "readme.txt", swapped);

    const ProgramResult result = build();
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The accepted trade-off, as with make and rsync: a change that leaves
    // size, modification time and inode as they were is not seen.
    expectListed(original, result);
    // The two are readme.txt and system/game.exe; the swapped readme still counts as unchanged.
    EXPECT_NE(result.output.find("0 changed, 0 removed, 2 unchanged"), std::string::npos) << result.output;
}

TEST_F(RebuildCache, AnyChangeOfTheStatMakesTheFileReadAgain) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> changes = {
        {"new modification time",
         [](const fs::path& file) {
             swapContentUnseen(file, swapped);
             // The swap has put the old time back, so this one second is the only difference a
             // stat can show.
             fs::last_write_time(file, fs::last_write_time(file) + 1s);
         }},
        {"new size",
         [](const fs::path& file) {
             const struct timespec before = modifiedAt(file);
             // The file is longer but is given its old time again, which leaves the size as the
             // only sign of the change.
             writeFile(file, std::string(swapped) + "longer\n");
             setModified(file, before);
         }},
        {"new inode",
         [](const fs::path& file) {
             const struct timespec before = modifiedAt(file);
             // The new file is written while the old one still exists, so the two cannot share an
             // inode. The rename then puts it under the old name, with the size and time
             // unchanged.
             writeFile(fs::path(file.string() + ".new"), swapped);
             setModified(fs::path(file.string() + ".new"), before);
             fs::rename(file.string() + ".new", file);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(publishFromScratch());
        change(client / "readme.txt");

        const ProgramResult result = build();
        ASSERT_EQ(result.exitCode, 0) << result.output;
        // The expected text is read from disk because the changes do not all leave the same
        // content.
        expectListed(readFile(client / "readme.txt"), result);
        EXPECT_NE(result.output.find("changed readme.txt"), std::string::npos) << result.output;
    }
}

// A file changed in the second the build began could change again within that second and show the
// same time, so its recorded stat proves nothing.
TEST_F(RebuildCache, FileWrittenInTheSecondTheBuildBeganIsReadAgain) {
    // Start just after a second begins so that writing the file and starting
    // the build fall into the same second.
    const auto now = std::chrono::system_clock::now();
    // Rounds up to the next full second and adds 20 ms: from 5.3 s it waits until 6.02 s, which
    // leaves almost a whole second for the write and the start of the build.
    std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now) + 20ms);
    writeFile(client / "readme.txt", original);
    ASSERT_EQ(build().exitCode, 0);
    swapContentUnseen(client / "readme.txt", swapped);

    const ProgramResult result = build();
    ASSERT_EQ(result.exitCode, 0) << result.output;
    expectListed(swapped, result);
}

TEST_F(RebuildCache, DamagedOrForeignCacheMeansReadingEveryFile) {
    // Each entry turns a good cache into an unusable one. As the readme has been swapped unseen,
    // its new digest can appear in the list only if the cache was rejected and the file read.
    const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> damages = {
        {"empty", [](const std::string&) { return std::string(); }},
        {"cut short", [](const std::string& text) { return text.substr(0, text.size() / 2); }},
        {"last line lost", [](const std::string& text) { return text.substr(0, text.rfind("end ")); }},
        {"not a cache", [](const std::string&) { return std::string("\x01\x02 garbage\n"); }},
        {"digest edited",
         [](const std::string& text) {
             std::string edited = text;
             const std::size_t at = edited.find(md5Text(original));
             // The false digest has the usual length, so the line keeps its form and only its
             // content is wrong. If the digest is not found, the text stays as it was and the
             // ASSERT_NE below stops the test.
             return at == std::string::npos ? edited : edited.replace(at, 32, std::string(32, 'A'));
         }},
        {"other client folder",
         [](const std::string& text) {
             std::string edited = text;
             const std::size_t at = edited.find("\nclient ");
             // The search text is 8 characters long, so the insertion lands at the start of the
             // value and makes it name another folder.
             return edited.insert(at + 8, "/elsewhere");
         }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(publishFromScratch());
        swapContentUnseen(client / "readme.txt", swapped);
        const std::string damaged = damage(readFile(cacheFile()));
        // Guards the test itself: a damage that changed nothing would leave a valid cache.
        ASSERT_NE(damaged, readFile(cacheFile()));
        writeFile(cacheFile(), damaged);

        const ProgramResult result = build();
        ASSERT_EQ(result.exitCode, 0) << result.output;
        expectListed(swapped, result);
    }
}

}  // namespace
}  // namespace arvenhold::publish::testing
