/*
 * Tests how a half-fetched stream is kept on disk so that a later fetch can go on from it. Beside
 * the stream file lies a small text record with the file's path, digest, URL, validator and the
 * count of bytes to rely on. The tests feed a PartialStream as a fetch would, answerBegins first
 * and then a write and a call of written for each piece, and look at the two files afterwards. The
 * last ones cover the clean-up of leftovers and the record's text form.
 */
#include "update/transfer/PartialStream.h"

#include "core/ReservedNames.h"
#include "tests/common/TempDir.h"
#include "update/RunTemporary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace arvenhold::update {
namespace {

namespace fs = std::filesystem;
using testing::filesBelow;
using testing::readFile;
using testing::writeFile;

const core::PatchEntry game{"\\system\\game.exe", "0123456789ABCDEF0123456789ABCDEF"};
const std::string etag = "\"v1\"";
const std::string url = "http://host/patchlist_1/\\system\\game.exe.zip";

// Stream and record lie side by side in the test's own folder; the record's name is the stream's
// plus a suffix.
class PartialStreamTest : public ::testing::Test {
protected:
    fs::path streamPath() const { return partialStreamPath(dir.path(), game.path); }
    fs::path recordPath() const { return streamPath().string() + std::string(core::partialRecordSuffix); }
    // Empty both when there is no record and when its text does not parse.
    std::optional<PartialRecord> record() const {
        return fs::exists(recordPath()) ? parseRecord(readFile(recordPath())) : std::nullopt;
    }

    // Writes `bytes` more bytes into `stream` as a fetch does: the bytes, then
    // the count of the stream's bytes written so far.
    static void append(PartialStream& stream, std::size_t bytes, std::int64_t& total) {
        const std::string piece(bytes, 'x');
        // The bytes go straight to the descriptor, so written has to be told the new total, and
        // only afterwards: a record must count bytes that are already in the file.
        ASSERT_EQ(::write(stream.fd(), piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        total += static_cast<std::int64_t>(bytes);
        stream.written(total);
    }

    // A stream left by an earlier run: `bytes` recorded of `held` written.
    void leave(std::int64_t recorded, std::size_t held, const core::PatchEntry& entry = game) {
        writeFile(streamPath(), std::string(held, 'k'));
        writeFile(recordPath(), recordText({entry.path, entry.digest, url, etag, recorded}));
    }

    testing::TempDir dir;
};

// The piece size is 1000. A record is due once 1000 bytes have come since the last one, and it
// then takes the full total: 1000, then 2500, while the 900 after that leave 2500 standing.
TEST_F(PartialStreamTest, RecordsOnlyWholePiecesOfOneVersion) {
    PartialStream stream(dir.path(), game, 1000);
    std::int64_t total = 0;
    stream.answerBegins(url, 0, etag);
    append(stream, 999, total);
    EXPECT_FALSE(fs::exists(recordPath())) << "a stream below one piece costs no flush";
    append(stream, 1, total);
    EXPECT_EQ(record(), (PartialRecord{game.path, game.digest, url, etag, 1000}));
    append(stream, 1500, total);
    EXPECT_EQ(record()->bytes, 2500);
    append(stream, 900, total);
    EXPECT_EQ(record()->bytes, 2500);

    // A resume of the same version goes on recording; another version after
    // the bytes held removes the record before its first byte.
    stream.answerBegins("http://mirror/x", 3400, etag);
    append(stream, 1000, total);
    // 3400 held plus 1000 is 4400; the record also takes the URL of the latest answer.
    EXPECT_EQ(record()->bytes, 4400);
    EXPECT_EQ(record()->url, "http://mirror/x");
    stream.answerBegins(url, 4400, "\"other\"");
    EXPECT_FALSE(fs::exists(recordPath()));
    append(stream, 5000, total);
    EXPECT_FALSE(fs::exists(recordPath())) << "mixed versions are never recorded";

    // The stream from its start again, and without a validator: the
    // stream's content is checked once fetched, so it is recorded too.
    stream.answerBegins(url, 0, "\"v2\"");
    // The count is of the stream's bytes, so it goes back to 0 when the stream starts over.
    total = 0;
    append(stream, 1000, total);
    EXPECT_EQ(record()->validator, "\"v2\"");
    stream.answerBegins(url, 0, "");
    EXPECT_FALSE(fs::exists(recordPath()));
    total = 0;
    append(stream, 3000, total);
    EXPECT_EQ(record(), (PartialRecord{game.path, game.digest, url, "", 3000}));
    EXPECT_EQ(stream.held().ifRange, "");
    EXPECT_EQ(stream.held().from, 3000);
}

TEST_F(PartialStreamTest, KeptStreamContinuesOnlyForTheSameFileAndDigest) {
    struct Case {
        const char* name;
        std::int64_t recorded;
        std::size_t held;
        core::PatchEntry recordedFor;
        platform::HttpRange expected;
    };
    // Of 3500 bytes held only the 3000 recorded count. With 2000 held, a record of 3000 promises
    // bytes the file lacks, so nothing is taken over.
    const std::vector<Case> cases = {
        {"same file and digest", 3000, 3500, game, {3000, etag}},
        {"digest changed", 3000, 3500, {game.path, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}, {}},
        {"record of another file", 3000, 3500, {"\\other", game.digest}, {}},
        {"stream shorter than its record", 3000, 2000, game, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        leave(c.recorded, c.held, c.recordedFor);

        PartialStream stream(dir.path(), game, 1000);

        EXPECT_EQ(stream.held().from, c.expected.from);
        EXPECT_EQ(stream.held().ifRange, c.expected.ifRange);
        // A refused leftover is cleared on opening: the record goes and the stream file is back at
        // 0 bytes.
        if (c.expected.from > 0) continue;
        EXPECT_FALSE(fs::exists(recordPath()));
        EXPECT_EQ(fs::file_size(streamPath()), 0u);
    }
}

TEST_F(PartialStreamTest, KeptOnlyWhileAPieceIsRecorded) {
    {
        PartialStream stream(dir.path(), game, 1000);
        std::int64_t total = 0;
        stream.answerBegins(url, 0, etag);
        append(stream, 900, total);
        // 900 bytes are below one piece, so there is no record, and asking to keep the stream has
        // no effect once the object is gone.
        stream.keepForLaterRun();
    }
    EXPECT_TRUE(filesBelow(dir.path()).empty());
    {
        PartialStream stream(dir.path(), game, 1000);
        std::int64_t total = 0;
        stream.answerBegins(url, 0, etag);
        append(stream, 1200, total);
        stream.keepForLaterRun();
    }
    EXPECT_EQ(filesBelow(dir.path()).size(), 2u);
    // Opening the kept stream again and discarding it removes both files.
    PartialStream(dir.path(), game, 1000).discard();
    EXPECT_TRUE(filesBelow(dir.path()).empty());
}

// An unpacked stream is renamed out of the way for a later removal: only a
// run temporary with its bytes is left, which the next run removes should
// this one never get to it. A stream that is already gone leaves nothing.
TEST_F(PartialStreamTest, SetAsideLeavesOnlyARunTemporaryWithTheStream) {
    const std::string owner = "0123456789abcdef";
    PartialStream stream(dir.path(), game, 1000, owner);
    std::int64_t total = 0;
    stream.answerBegins(url, 0, etag);
    append(stream, 1200, total);
    ASSERT_TRUE(record());
    const fs::path aside = stream.setAside();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.parent_path(), streamPath().parent_path());
    EXPECT_TRUE(aside.filename().string().starts_with(core::runTemporaryPrefix));
    EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{aside.filename().string()}));
    EXPECT_EQ(readFile(aside), std::string(1200, 'x'));
    // The result counts the files removed: a temporary of another owner stays, that of the
    // matching owner goes.
    EXPECT_EQ(removeRunTemporaries(dir.path(), "fedcba9876543210"), 0) << "another folder's";
    EXPECT_EQ(removeRunTemporaries(dir.path(), owner), 1);
    EXPECT_TRUE(filesBelow(dir.path()).empty());

    PartialStream vanished(dir.path(), game, 1000, owner);
    // With the stream file gone there is nothing to rename, so setAside gives an empty path.
    fs::remove(streamPath());
    EXPECT_TRUE(vanished.setAside().empty());
    EXPECT_TRUE(filesBelow(dir.path()).empty());
}

TEST_F(PartialStreamTest, StreamsTheListNoLongerWantsAreDropped) {
    const core::PatchEntry kept{"\\kept.dat", "11111111111111111111111111111111"};
    const core::PatchEntry changed{"\\changed.dat", "22222222222222222222222222222222"};
    const core::PatchEntry unlisted{"\\gone.dat", "33333333333333333333333333333333"};
    const core::PatchEntry unrecorded{"\\unrecorded.dat", "44444444444444444444444444444444"};
    const core::PatchEntry orphan{"\\orphan.dat", "55555555555555555555555555555555"};
    for (const auto& entry : {kept, changed, unlisted, orphan}) {
        const fs::path stream = partialStreamPath(dir.path(), entry.path);
        writeFile(stream.string() + std::string(core::partialRecordSuffix),
                  recordText({entry.path, entry.digest, url, etag, 10}));
        // The orphan gets a record without a stream; the unrecorded entry below gets a stream
        // without a record.
        if (entry.path != orphan.path) writeFile(stream, "0123456789");
    }
    writeFile(partialStreamPath(dir.path(), unrecorded.path), "bytes");
    writeFile(dir.path() / "client.dat", "a client file");
    const std::vector<core::PatchEntry> wanted = {
        kept, {changed.path, "99999999999999999999999999999999"}, unrecorded, orphan, game};

    // Two files each for the changed and the unlisted entry, one stream without a record and one
    // record without a stream: 2 + 2 + 1 + 1 = 6. The client's own file is not touched.
    EXPECT_EQ(dropUnwantedPartialStreams(dir.path(), wanted), 6);

    const std::string keptName = partialStreamPath(dir.path(), kept.path).filename().string();
    EXPECT_EQ(filesBelow(dir.path()),
              (std::set<std::string>{"client.dat", keptName, keptName + std::string(core::partialRecordSuffix)}));
}

TEST(PartialRecord, ReadsBackWhatItWritesAndNothingElse) {
    // A space in the path, an equals sign in the validator and a count beyond 32 bits must survive
    // the text form.
    const PartialRecord record{"\\a b\\c.dat", "0123456789ABCDEF0123456789ABCDEF", url, "W/\"x=y\"", 123456789012};
    EXPECT_EQ(parseRecord(recordText(record)), record);
    const std::string good = recordText(record);
    // In turn: no text, no count, a negative count, a count with a letter behind it, a line too
    // many, and a different first line over an otherwise good record.
    for (const std::string& bad :
         {std::string(), good.substr(0, good.find("bytes=")), good.substr(0, good.find("bytes=")) + "bytes=-1\n",
          good.substr(0, good.find("bytes=")) + "bytes=12x\n", good + "more\n",
          "arvenhold partial stream 2" + good.substr(good.find('\n'))})
        EXPECT_FALSE(parseRecord(bad)) << bad;
}

}  // namespace
}  // namespace arvenhold::update
