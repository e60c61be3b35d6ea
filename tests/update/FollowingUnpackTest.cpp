#include "update/unpack/FollowingUnpack.h"

#include "platform/FileDescriptor.h"
#include "platform/HttpClient.h"
#include "update/unpack/FollowedStreamFile.h"
#include "update/transfer/PartialStream.h"
#include "update/transfer/ResilientDownload.h"
#include "update/unpack/UnpackError.h"
#include "tests/common/TempDir.h"
#include "tests/update/Bzip2.h"
#include "tests/update/DigestOf.h"
#include "tests/common/FaultyHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace arvenhold::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::bzip2;
using testing::digestOf;
using testing::filesBelow;
using testing::patternBytes;
using testing::readFile;

// Bounds a wait that only a hang would exceed.
constexpr auto hangBound = 20s;

class FollowingUnpackTest : public ::testing::Test {
protected:
    FollowingUnpackTest() {
        fs::create_directories(downloads());
        fs::create_directories(client());
        file = platform::FileDescriptor::open(compressed(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    }

    fs::path downloads() const { return dir.path() / "downloads"; }
    fs::path client() const { return dir.path() / "client"; }
    fs::path compressed() const { return downloads() / "file.bin.zip"; }
    fs::path target() const { return client() / "file.bin"; }

    void start(const Digest& expected, UnpackChecks checks = {}) {
        unpack.start(0, stream, compressed(), target(), expected, std::move(checks));
    }
    // Appends bytes to the stream's file as a download does, and says so.
    void append(const std::string& bytes) {
        ASSERT_EQ(::write(file.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        held += static_cast<std::int64_t>(bytes.size());
        stream->written(held);
    }
    // The bytes of the new file the unpack is writing beside the target.
    std::uintmax_t unpackedSoFar() const {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(client())) bytes += entry.file_size();
        return bytes;
    }

    testing::TempDir dir;
    platform::FileDescriptor file;
    std::int64_t held = 0;
    std::shared_ptr<GrowingStream> stream = std::make_shared<GrowingStream>();
    UnpackQueue queue{1};
    FollowingUnpack unpack{queue};
};

// Six blocks of a level-1 stream, about 300 KiB compressed: the
// stream is decoded block by block on the pool.
const std::string data = patternBytes(600'000, 5);
const std::string compressedData = bzip2(data, 1);

TEST_F(FollowingUnpackTest, DecodesWhatHasArrivedBeforeTheStreamIsComplete) {
    ASSERT_GT(compressedData.size(), 256u << 10);
    start(digestOf(data));
    append(compressedData.substr(0, compressedData.size() - 10));
    const auto deadline = std::chrono::steady_clock::now() + hangBound;
    while (unpackedSoFar() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_GT(unpackedSoFar(), 0u);
    append(compressedData.substr(compressedData.size() - 10));
    stream->complete();

    unpack.finish().commit();

    EXPECT_TRUE(readFile(target()) == data);
}

// The download starts the stream over after bytes of another version (or of
// no stream at all) have been written and read: only the bytes of the last
// generation make the file.
TEST_F(FollowingUnpackTest, StartsOverWithTheDownload) {
    const std::string older = bzip2(patternBytes(400'000, 6), 1);
    for (const std::string& first : {older.substr(0, older.size() / 2), std::string(300'000, 'x')}) {
        stream = std::make_shared<GrowingStream>();
        held = 0;
        ASSERT_EQ(::ftruncate(file.get(), 0), 0);
        ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
        start(digestOf(data));
        stream->bodyBegins(0);
        append(first);
        std::this_thread::sleep_for(50ms);  // time to read, decode and fail on them

        stream->bodyBegins(0);
        ASSERT_EQ(::ftruncate(file.get(), 0), 0);
        ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
        held = 0;
        append(compressedData);
        stream->complete();

        unpack.finish().commit();
        EXPECT_TRUE(readFile(target()) == data);
    }
}

// Whatever ends an unpack, no new file is left beside the target.
TEST_F(FollowingUnpackTest, FailuresLeaveNoNewFile) {
    std::string damaged = compressedData;
    for (std::size_t i = 1000; i < 1016; ++i) damaged[i] = static_cast<char>(~damaged[i]);
    std::atomic<bool> cancelled{false};
    struct Case {
        const char* name;
        std::function<void()> then;  // after half the stream has arrived
        bool (*thrown)(const std::exception_ptr&);
    };
    auto is = [](auto* sample) {
        return [](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::remove_pointer_t<decltype(sample)>&) {
                return true;
            } catch (...) {
                return false;
            }
        };
    };
    const std::vector<Case> cases = {
        {"download failed", [&] { stream->abandon(); }, is(static_cast<StreamAbandoned*>(nullptr))},
        {"cancelled", [&] { cancelled = true; }, is(static_cast<UnpackCancelled*>(nullptr))},
        {"damaged",
         [&] {
             append(damaged.substr(damaged.size() / 2));
             stream->complete();
         },
         is(static_cast<UnpackError*>(nullptr))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stream = std::make_shared<GrowingStream>();
        cancelled = false;
        held = 0;
        ASSERT_EQ(::ftruncate(file.get(), 0), 0);
        ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
        start(digestOf(data), {[&] { return cancelled.load(); }});
        append(damaged.substr(0, damaged.size() / 2));
        c.then();

        std::exception_ptr error;
        try {
            unpack.finish();
        } catch (...) {
            error = std::current_exception();
        }

        ASSERT_TRUE(error);
        EXPECT_TRUE(c.thrown(error));
        EXPECT_TRUE(filesBelow(client()).empty());
    }
}

// While one unpack holds the decoding pool, a large stream of another is
// decoded on its own thread, piece by piece, with the same outcomes.
TEST_F(FollowingUnpackTest, LargeStreamsBesideThePoolKeepTheirOutcomes) {
    const std::string big = patternBytes(3'000'000, 8);
    const std::string bigStream = bzip2(big);
    start(digestOf(big));
    append(bigStream.substr(0, bigStream.size() / 2));  // the pool is taken and waits for bytes
    std::string damaged = compressedData;
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i)
        damaged[i] = static_cast<char>(~damaged[i]);
    struct Case {
        const char* name;
        std::string content;
        bool installed;
    };
    const std::vector<Case> cases = {
        {"intact", compressedData, true},
        {"damaged", damaged, false},
        {"cut off", compressedData.substr(0, compressedData.size() - 100), false},
        {"bytes after the end", compressedData + "x", false},
    };
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(other / "file.bin.zip", c.content);
        if (c.installed) {
            unpackVerified(other / "file.bin.zip", other / "file.bin", digestOf(data));
            EXPECT_TRUE(readFile(other / "file.bin") == data);
        } else {
            EXPECT_THROW(unpackVerified(other / "file.bin.zip", other / "file.bin", digestOf(data)), UnpackError);
        }
        fs::remove(other / "file.bin.zip");
    }
    EXPECT_EQ(filesBelow(other), (std::set<std::string>{"file.bin"}));

    append(bigStream.substr(bigStream.size() / 2));
    stream->complete();
    unpack.finish().commit();
    EXPECT_TRUE(readFile(target()) == big);
}

// Through a real download: resumed after a cut, started over by a host that
// ignores ranges, and started over by a mirror that holds another version.
TEST_F(FollowingUnpackTest, FollowsResilientDownloads) {
    const std::string path = "/patchlist_1/file.bin.zip";
    const std::string older = bzip2(patternBytes(400'000, 6), 1);
    DownloadPolicy policy;
    policy.firstDelay = 1ms;
    policy.longestDelay = 4ms;
    policy.attemptsPerHost = 2;
    struct Case {
        const char* name;
        std::function<void(testing::FaultyHost& primary, testing::FaultyHost& mirror)> arrange;
    };
    const std::vector<Case> cases = {
        {"resumed", [&](auto& primary, auto&) { primary.queue(path, testing::cutAfter(100'000)); }},
        {"range ignored",
         [&](auto& primary, auto&) {
             primary.queue(path, testing::cutAfter(100'000));
             primary.ignoreRanges();
         }},
        {"another version on the mirror",
         [&](auto& primary, auto& mirror) {
             primary.serve(path, older);
             primary.queue(path, testing::cutAfter(150'000));
             primary.queue(path, testing::answer(503));
             primary.queue(path, testing::answer(503));
             mirror.serve(path, compressedData, "\"other\"");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FaultyHost primary;
        testing::FaultyHost mirror;
        primary.serve(path, compressedData);
        mirror.serve(path, compressedData);
        c.arrange(primary, mirror);
        stream = std::make_shared<GrowingStream>();
        platform::HttpClient client;
        std::stop_source stop;
        ResilientDownload download(
            {"http://" + primary.host() + "/patchlist_1/", "http://" + mirror.host() + "/patchlist_1/"}, policy,
            stop.get_token());
        start(digestOf(data));

        PlainStreamFile plain(file.get());
        FollowedStreamFile followed(plain, *stream);
        download.fetch(client, "file.bin.zip", followed);
        stream->complete();

        unpack.finish().commit();
        EXPECT_TRUE(readFile(target()) == data);
    }
}

// A run that ends early keeps its partial stream; the next run continues the
// download from the recorded bytes, and its unpack reads the kept bytes too.
TEST_F(FollowingUnpackTest, FollowsAStreamKeptByAnEarlierRun) {
    const std::string path = "/patchlist_1/file.bin.zip";
    testing::FaultyHost host;
    host.serve(path, compressedData);
    host.queue(path, testing::cutAfter(150'000));
    DownloadPolicy policy;
    policy.attemptsPerHost = 1;
    const core::PatchEntry entry{"file.bin", digestText(digestOf(data))};
    constexpr std::int64_t pieceBytes = 64 << 10;
    const auto run = [&](GrowingStream& growing, PartialStream& partial) {
        platform::HttpClient client;
        std::stop_source stop;
        ResilientDownload download({"http://" + host.host() + "/patchlist_1/"}, policy, stop.get_token());
        FollowedStreamFile followed(partial, growing);
        download.fetch(client, "file.bin.zip", followed);
    };

    auto first = std::make_shared<GrowingStream>();
    PartialStream cut(client(), entry, pieceBytes);
    unpack.start(0, first, cut.path(), target(), digestOf(data), {});
    EXPECT_THROW(run(*first, cut), platform::HttpError);
    first->abandon();
    EXPECT_THROW(unpack.finish(), StreamAbandoned);
    cut.keepForLaterRun();

    auto second = std::make_shared<GrowingStream>();
    PartialStream kept(client(), entry, pieceBytes);
    // How far the record got depends on how the cut body arrived in pieces:
    // at least one whole piece, never past the bytes received.
    const std::int64_t held = kept.held().from;
    ASSERT_GE(held, pieceBytes);
    ASSERT_LE(held, 150'000);
    unpack.start(0, second, kept.path(), target(), digestOf(data), {});
    run(*second, kept);
    second->complete();
    unpack.finish().commit();
    kept.discard();
    EXPECT_TRUE(readFile(target()) == data);
    const auto requests = host.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(held) + "-");
    EXPECT_EQ(filesBelow(client()), (std::set<std::string>{"file.bin"}));
}

}  // namespace
}  // namespace arvenhold::update
