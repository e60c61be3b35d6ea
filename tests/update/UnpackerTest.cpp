/*
 * Runs real bzip2 streams through unpackVerified, and through unpackToTemporary with InstallBatch,
 * inside a fresh temporary directory. Content goes from the compressed download to a temporary
 * beside the target and takes the target's name only after it has passed its checks. The failure
 * tests therefore look at two things: the target still reads as before, and the directory listing
 * shows no extra name. Cancellation, free space, the listed size and the flush are steered through
 * callbacks and fields, so no test needs a full disk or a failing device.
 */
#include "update/unpack/Unpacker.h"

#include "platform/SiblingTempFile.h"

#include "update/unpack/InstallBatch.h"

#include "tests/update/Bzip2.h"
#include "tests/update/DigestOf.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <system_error>

#include <sys/stat.h>

namespace arvenhold::update {
namespace {

using testing::bzip2;
using testing::digestOf;
using testing::filesBelow;
using testing::patternBytes;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The directory belongs to one test, since a fixture is built anew for each, but the cases looped
// over inside a test share it. Loops therefore rewrite the target and the download before each
// case.
class Unpacker : public ::testing::Test {
protected:
    std::filesystem::path compressed() const { return dir.path() / "file.bin.zip"; }
    std::filesystem::path target() const { return dir.path() / "file.bin"; }
    TempDir dir;
};

TEST_F(Unpacker, UnpacksStreamsOfAnySizeIntoTheTarget) {
    // The sizes lie on and beside the borders of the work, which goes in pieces of two requests: 3
    // requests + 17 bytes, for example, is one whole piece and a shorter last one. Size 0 is still
    // a valid stream and must yield an empty file.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, unpackRequestSize, 2 * unpackRequestSize,
                             3 * unpackRequestSize + 17, 8 * unpackRequestSize + 5, 40 * unpackRequestSize + 3}) {
        SCOPED_TRACE(size);
        const std::string data = patternBytes(size, static_cast<unsigned>(size));
        writeFile(compressed(), bzip2(data));
        unpackVerified(compressed(), target(), digestOf(data));
        EXPECT_EQ(readFile(target()), data);
        // The download itself stays; unpacking does not consume it. From the second size on, the
        // target already exists and is replaced.
        EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"file.bin", "file.bin.zip"}));
    }
}

// The small stream takes the single-threaded path, the large one the pool.
TEST_F(Unpacker, FaultyStreamsLeaveTheOldFileAndNoTemporary) {
    for (std::size_t size : {std::size_t{300000}, std::size_t{3000000}}) {
        SCOPED_TRACE(size);
        const std::string data = patternBytes(size);
        const std::string stream = bzip2(data);
        std::string damaged = stream;
        // Inverting changes each of the 16 bytes whatever it held, which overwriting with a
        // constant would not ensure. A 1000-byte stream has bytes 500 to 515 changed.
        for (std::size_t i = stream.size() / 2; i < stream.size() / 2 + 16; ++i)
            damaged[i] = static_cast<char>(~damaged[i]);
        struct Case {
            const char* name;
            std::string content;
            Digest expected;
        };
        // Most digests here fit what a lenient unpack would produce, so the digest check alone
        // could not refuse the case: with bytes following, the first stream still unpacks to the
        // listed data, and an empty download matches the digest of empty content. Only the last
        // case has an intact stream and a wrong digest.
        const Case cases[] = {
            {"cut off", stream.substr(0, stream.size() / 2), digestOf(data)},
            {"cut off by one byte", stream.substr(0, stream.size() - 1), digestOf(data)},
            {"damaged", damaged, digestOf(data)},
            {"a second stream follows", stream + bzip2("more"), digestOf(data)},
            {"garbage follows", stream + "garbage", digestOf(data)},
            {"one byte follows", stream + '\0', digestOf(data)},
            {"not bzip2", data, digestOf(data)},
            {"empty", "", digestOf("")},
            {"other content than listed", stream, digestOf(data + "x")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Written anew for each case, so that content installed by mistake shows up in its own
            // case and not in the next.
            writeFile(target(), "old content");
            writeFile(compressed(), c.content);
            EXPECT_ANY_THROW(unpackVerified(compressed(), target(), c.expected));
            EXPECT_EQ(readFile(target()), "old content");
            EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"file.bin", "file.bin.zip"}));
        }
    }
}

// The new content takes the permission bits of the file it replaces (set-id
// bits excepted); a new file gets the default mode.
TEST_F(Unpacker, NewContentKeepsTheOldFilesMode) {
    // The umask can be read only by setting it, so it is replaced for a moment and put back by the
    // next call.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // An empty `old` means that no target exists beforehand. That case depends on the umask: 022
    // gives 0666 & ~022 = 0644.
    const struct {
        const char* name;
        std::optional<mode_t> old;
        mode_t expected;
    } cases[] = {
        {"executable helper", 0755, 0755},        {"private file", 0600, 0600},
        {"read-only file", 0444, 0444},           {"set-id program", 04755, 0755},
        {"new file", std::nullopt, 0666 & ~mask},
    };
    writeFile(compressed(), bzip2("new content"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the target of the case before would pass on its mode, and the new-file case
        // would not start without a file. Removing a missing file, as in the first case, is no
        // error.
        std::filesystem::remove(target());
        if (c.old) {
            writeFile(target(), "old");
            // chmod ignores the umask, so the old file has exactly the listed bits. It comes after
            // the write because 0444 would bar an ordinary user from writing.
            ASSERT_EQ(::chmod(target().c_str(), *c.old), 0);
        }
        unpackVerified(compressed(), target(), digestOf("new content"));
        struct stat info {};
        ASSERT_EQ(::stat(target().c_str(), &info), 0);
        // The mask 07777 takes in the set-id and sticky bits, so a 04755 carried over whole would
        // fail against the expected 0755.
        EXPECT_EQ(info.st_mode & 07777, c.expected);
        EXPECT_EQ(readFile(target()), "new content");
    }
}

// A batch is flushed to disk as a whole before the first rename, so no
// target ever names content that is not yet on the disk.
TEST_F(Unpacker, BatchFlushesEveryFileBeforeAnyRename) {
    std::vector<std::vector<int>> flushes;
    std::vector<std::string> seenAtFlush;
    // The callback takes the place of the disk flush. It reads both targets by name at that
    // moment, so an early rename would be recorded as new content.
    InstallBatch batch([&](const std::vector<int>& fds) {
        flushes.push_back(fds);
        for (const char* name : {"a.bin", "b.bin"}) seenAtFlush.push_back(readFile(dir.path() / name));
    });
    for (const char* name : {"a.bin", "b.bin"}) {
        writeFile(dir.path() / name, "old");
        writeFile(compressed(), bzip2(std::string("new ") + name));
        // Both files pass through the same download name. That works because the content already
        // lies in the temporary when unpackToTemporary returns, before the next round overwrites
        // the download.
        batch.add(unpackToTemporary(compressed(), dir.path() / name, digestOf(std::string("new ") + name)));
    }
    EXPECT_EQ(readFile(dir.path() / "a.bin"), "old") << "installed before the batch was flushed";

    // The result is the number of files that could not be installed, not the number that were.
    EXPECT_EQ(batch.install(), 0);

    // An assertion that ends the test, because the next line indexes the first flush.
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].size(), 2u);
    EXPECT_EQ(seenAtFlush, (std::vector<std::string>{"old", "old"}));
    EXPECT_EQ(readFile(dir.path() / "a.bin"), "new a.bin");
    EXPECT_EQ(readFile(dir.path() / "b.bin"), "new b.bin");
    EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"a.bin", "b.bin", "file.bin.zip"}));
}

// A batch holding many bytes is due before its file count: a killed run
// loses little finished work.
TEST_F(Unpacker, BatchIsDueOnceItHoldsItsBytes) {
    InstallBatch batch([](const std::vector<int>&) {});
    // The sizes add up to exactly capacityBytes: 1 + (capacityBytes - 1). After the first file the
    // batch is not yet due; reaching the limit, without passing it, must be enough.
    for (const auto& [name, size] :
         {std::pair{"small.bin", std::size_t{1}}, {"big.bin", InstallBatch::capacityBytes - 1}}) {
        EXPECT_FALSE(batch.full());
        platform::SiblingTempFile file(dir.path() / name);
        file.write(std::string(size, 'x'));
        batch.add(std::move(file));
    }
    EXPECT_TRUE(batch.full());
    EXPECT_EQ(batch.install(), 0);
    // Installing empties the batch, so it can be filled again.
    EXPECT_FALSE(batch.full());
}

// Batches handed to the background install one after another, each flushed
// before its renames; each one's failures are counted by the next call.
TEST_F(Unpacker, BackgroundBatchesInstallInTurnAndReportTheirFailures) {
    // The flush callback may run on the background's thread, hence the lock around what it
    // records.
    std::mutex seenLock;
    std::vector<std::string> seenAtFlush;
    InstallBatch batch([&](const std::vector<int>&) {
        std::lock_guard lock(seenLock);
        seenAtFlush.push_back(readFile(dir.path() / "a.bin"));
        // The content is recorded before the throw, so the failing flush still leaves its entry
        // and three flushes give three entries.
        if (seenAtFlush.size() == 2) throw std::system_error(EIO, std::generic_category(), "flush");
    });
    const auto addNew = [&](const std::string& name, const std::string& content) {
        writeFile(compressed(), bzip2(content));
        batch.add(unpackToTemporary(compressed(), dir.path() / name, digestOf(content)));
    };
    writeFile(dir.path() / "a.bin", "old");
    writeFile(dir.path() / "b.bin", "old");

    // Three batches follow: a.bin "first"; a.bin and b.bin "second"; b.bin "third". Each call
    // reports the batch before it: 0 with nothing earlier, 0 for the first batch, then 2 for the
    // second. The last call is install(), which also finishes its own batch before it returns, so
    // the files can be checked right after it.
    addNew("a.bin", "first");
    EXPECT_EQ(batch.installInBackground(), 0);
    addNew("a.bin", "second");
    addNew("b.bin", "second");
    EXPECT_EQ(batch.installInBackground(), 0) << "the first batch failed nothing";
    addNew("b.bin", "third");
    EXPECT_EQ(batch.install(), 2) << "the second batch could not be flushed";

    // The second batch's flush saw the first batch installed.
    EXPECT_EQ(seenAtFlush, (std::vector<std::string>{"old", "first", "first"}));
    // Neither file ever shows "second": a.bin keeps the first batch's content, and b.bin goes from
    // "old" straight to "third".
    EXPECT_EQ(readFile(dir.path() / "a.bin"), "first");
    EXPECT_EQ(readFile(dir.path() / "b.bin"), "third");
    EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"a.bin", "b.bin", "file.bin.zip"}));
}

TEST_F(Unpacker, BatchThatCannotBeFlushedInstallsNothing) {
    // The exception must not leave install(); it turns into a count of one failed file, and the
    // temporary is removed.
    InstallBatch batch([](const std::vector<int>&) { throw std::system_error(EIO, std::generic_category(), "flush"); });
    writeFile(target(), "old");
    writeFile(compressed(), bzip2("new"));
    batch.add(unpackToTemporary(compressed(), target(), digestOf("new")));
    EXPECT_EQ(batch.install(), 1);
    EXPECT_EQ(readFile(target()), "old");
    EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"file.bin", "file.bin.zip"}));
}

TEST_F(Unpacker, MissingTargetStaysMissingOnFailure) {
    writeFile(compressed(), "not a stream");
    // The digest is that of empty content, so a stream that yields nothing has to be refused as a
    // stream and not by its digest.
    EXPECT_ANY_THROW(unpackVerified(compressed(), target(), digestOf("")));
    EXPECT_EQ(filesBelow(dir.path()), std::set<std::string>{"file.bin.zip"});
}

TEST_F(Unpacker, MissingDownloadThrows) {
    // The type matters here: a download that cannot be opened is a system error, unlike a stream
    // that cannot be unpacked. No empty target or temporary may appear either.
    EXPECT_THROW(unpackVerified(compressed(), target(), digestOf("")), std::system_error);
    EXPECT_TRUE(filesBelow(dir.path()).empty());
}

// A cancel or a disk near its reserve ends the unpack before the next piece;
// the target keeps its old content and no temporary stays behind.
TEST_F(Unpacker, CancelAndLowDiskStopBeforeTheNextPieceAndInstallNothing) {
    // 40 requests make 20 pieces of two, which is where the lower bound of 20 polls below comes
    // from.
    const std::string data = patternBytes(40 * unpackRequestSize);
    int polls = 0;
    std::size_t pollsOfAWholeUnpack = 0;
    {
        writeFile(compressed(), bzip2(data));
        UnpackChecks counting;
        // The comma expression counts the poll and then answers false, so this unpack runs to its
        // end.
        counting.cancelled = [&] { return ++polls, false; };
        unpackVerified(compressed(), target(), digestOf(data), counting);
        pollsOfAWholeUnpack = static_cast<std::size_t>(polls);
        EXPECT_GE(pollsOfAWholeUnpack, 20u) << "one poll per piece of two requests";
    }
    struct Case {
        const char* name;
        // Polls are numbered from 1, as the counter is raised before the call.
        std::function<bool(int poll)> cancelAt;
        std::uint64_t available;
        bool cancelled;
    };
    const std::uint64_t plenty = std::uint64_t{1} << 40;
    // True once the new content lies whole in the temporary beside the target.
    const auto temporaryHoldsAll = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            std::error_code error;
            // The file may vanish between listing and measuring. The error_code overload then
            // returns the largest value instead of throwing, which does not equal the data's size.
            if (entry.path().filename().string().starts_with(platform::siblingTemporaryPrefix) &&
                std::filesystem::file_size(entry.path(), error) == data.size())
                return true;
        }
        return false;
    };
    // The second case needs a poll after the last write and before the rename. In the third, only
    // one request is free above the reserve, while the next piece needs two.
    const Case cases[] = {
        {"cancel at the third piece", [](int poll) { return poll >= 3; }, plenty, true},
        {"cancel after the last piece was written", [&](int) { return temporaryHoldsAll(); }, plenty, true},
        {"disk at its reserve", [](int) { return false; }, freeSpaceReserve + unpackRequestSize, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(target(), "old content");
        polls = 0;
        UnpackChecks checks;
        checks.cancelled = [&] { return c.cancelAt(++polls); };
        // Space is asked for in the target's own directory, because the temporary is written
        // there.
        checks.availableBytes = [&](const std::filesystem::path& directory) {
            EXPECT_EQ(directory, dir.path());
            return c.available;
        };
        if (c.cancelled)
            EXPECT_THROW(unpackVerified(compressed(), target(), digestOf(data), checks), UnpackCancelled);
        else
            EXPECT_THROW(unpackVerified(compressed(), target(), digestOf(data), checks), DiskSpaceLow);
        EXPECT_EQ(readFile(target()), "old content");
        EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"file.bin", "file.bin.zip"}));
    }
}

// A listed size bounds what an unpack writes: a stream that unpacks to more
// (a few kilobytes that expand to 64 MiB among them) fails before the disk
// holds more than the listed bytes of it, one that ends short fails too; on
// the calling thread and on the pool alike.
TEST_F(Unpacker, ListedSizeBoundsWhatTheUnpackWrites) {
    const std::string zeros(64 << 20, '\0');
    const std::string bomb = bzip2(zeros);
    // Guards the premise: the download must be tiny beside its 64 MiB of output, so that its own
    // size gives no hint of the result.
    ASSERT_LT(bomb.size(), 4096u);
    const std::string data = testing::randomBytes(400000, 9);  // incompressible: the pool's path
    const std::string stream = bzip2(data);
    struct Case {
        const char* name;
        // References spare a copy of the 64 MiB string; the strings must outlive the cases.
        const std::string& content;
        const std::string& unpacked;
        std::uint64_t listed;
    };
    const Case cases[] = {
        {"a bomb listed at 1 MiB", bomb, zeros, 1 << 20},
        {"one byte more than listed", stream, data, data.size() - 1},
        {"one byte short of listed", stream, data, data.size() + 1},
        {"exactly as listed", stream, data, data.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(target(), "old content");
        writeFile(compressed(), c.content);
        // Sampled whenever the unpack asks for free space, so it holds the largest temporary seen
        // at those moments. The answer is always 1 TiB, which keeps the disk from ending the
        // unpack first.
        std::uintmax_t mostOnDisk = 0;
        UnpackChecks checks;
        checks.unpackedBytes = c.listed;
        checks.availableBytes = [&](const std::filesystem::path& directory) {
            for (const auto& entry : std::filesystem::directory_iterator(directory)) {
                std::error_code error;
                if (entry.path().filename().string().starts_with(platform::siblingTemporaryPrefix))
                    mostOnDisk = std::max(mostOnDisk, std::filesystem::file_size(entry.path(), error));
            }
            return std::uint64_t{1} << 40;
        };
        if (c.listed == c.unpacked.size()) {
            unpackVerified(compressed(), target(), digestOf(c.unpacked), checks);
            // Compared inside EXPECT_TRUE so that a mismatch does not print 400000 bytes.
            EXPECT_TRUE(readFile(target()) == c.unpacked);
            continue;
        }
        // The digest fits the whole output in every case, so only the listed size can make these
        // fail: 399999 or 400001 against 400000 bytes, or 1 MiB against 64.
        EXPECT_THROW(unpackVerified(compressed(), target(), digestOf(c.unpacked), checks), UnpackError);
        EXPECT_LE(mostOnDisk, c.listed);
        EXPECT_EQ(readFile(target()), "old content");
        EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"file.bin", "file.bin.zip"}));
    }
}

TEST_F(Unpacker, NearlyFullDiskStillTakesASmallFile) {
    const std::string data = patternBytes(unpackRequestSize);
    writeFile(compressed(), bzip2(data));
    UnpackChecks checks;
    // One request more than in the low-disk case above, and enough: the file takes one request and
    // leaves the reserve untouched with another to spare.
    checks.availableBytes = [](const std::filesystem::path&) { return freeSpaceReserve + 2 * unpackRequestSize; };
    unpackVerified(compressed(), target(), digestOf(data), checks);
    EXPECT_EQ(readFile(target()), data);
}

}  // namespace
}  // namespace arvenhold::update
