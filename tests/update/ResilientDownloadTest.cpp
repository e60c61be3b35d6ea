#include "update/transfer/ResilientDownload.h"

#include "core/ReservedNames.h"
#include "update/transfer/PartialStream.h"

#include "platform/FileDescriptor.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "tests/common/TempDir.h"
#include "tests/update/Bzip2.h"
#include "tests/common/FaultyHost.h"
#include "tests/update/Loopback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <thread>

namespace arvenhold::update {
namespace {

using ::testing::ElementsAreArray;
using testing::Fault;
using testing::FaultyHost;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string path = "/patchlist_1//big.bin.zip";

class ResilientDownloadTest : public ::testing::Test {
protected:
    ResilientDownloadTest() {
        policy.firstDelay = 1ms;
        policy.longestDelay = 4ms;
        policy.stallTimeout = 300ms;
        policy.attemptsPerHost = 3;
        primary.serve(path, body);
    }

    static std::string base(const FaultyHost& host) { return "http://" + host.host() + "/patchlist_1/"; }

    // Fetches `path` from the hosts into a file and returns what the file holds.
    std::string fetch(ResilientDownload& download) {
        platform::FileDescriptor file =
            platform::FileDescriptor::open(dir.path() / "big.bin.zip", O_RDWR | O_CREAT | O_TRUNC, 0600);
        download.fetch(client, "/big.bin.zip", file.get());
        return testing::readFile(dir.path() / "big.bin.zip");
    }
    std::string fetchFrom(std::vector<std::string> bases) {
        ResilientDownload download(std::move(bases), policy, stop.get_token());
        return fetch(download);
    }

    static std::vector<std::string> ranges(const FaultyHost& host) {
        std::vector<std::string> seen;
        for (const auto& request : host.requests()) seen.push_back(request.range + "|" + request.ifRange);
        return seen;
    }

    const std::string body = testing::patternBytes(300'000, 3);
    testing::TempDir dir;
    platform::HttpClient client;
    DownloadPolicy policy;
    std::stop_source stop;
    FaultyHost primary;
};

// Each transient failure is retried; a transfer that brought bytes goes on
// from them, guarded by the stream's ETag.
TEST_F(ResilientDownloadTest, TransientFailuresAreRetriedAndResumed) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        std::vector<std::string> expectedRanges;
    };
    const std::vector<Case> cases = {
        {"cut twice",
         {testing::cutAfter(1000), testing::cutAfter(5000)},
         {"|", "bytes=1000-|\"1\"", "bytes=6000-|\"1\""}},
        {"stall", {testing::stallAfter(70'000)}, {"|", "bytes=70000-|\"1\""}},
        {"503 then 500", {testing::answer(503), testing::answer(500)}, {"|", "|", "|"}},
        {"408 and 429", {testing::answer(408), testing::answer(429, "0")}, {"|", "|", "|"}},
        {"cut, then 502 keeps the bytes",
         {testing::cutAfter(4000), testing::answer(502)},
         {"|", "bytes=4000-|\"1\"", "bytes=4000-|\"1\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyHost host;
        host.serve(path, body);
        for (const auto& fault : c.faults) host.queue(path, fault);

        EXPECT_TRUE(fetchFrom({base(host)}) == body);
        EXPECT_THAT(ranges(host), ElementsAreArray(c.expectedRanges));
    }
}

// A host that gives no validator: a stream checked once fetched is resumed
// all the same (a mismatch then costs one whole fetch), any other starts
// over.
TEST_F(ResilientDownloadTest, WithoutAValidatorOnlyACheckedStreamIsResumed) {
    const core::PatchEntry entry{"\\big.bin", "0123456789ABCDEF0123456789ABCDEF"};
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked ? "checked" : "not checked");
        FaultyHost host;
        host.serve(path, body, "");
        host.queue(path, testing::cutAfter(100'000));
        ResilientDownload download({base(host)}, policy, stop.get_token());
        if (checked) {
            PartialStream file(dir.path(), entry, 1 << 20);
            download.fetch(client, "/big.bin.zip", file);
            EXPECT_TRUE(testing::readFile(file.path()) == body);
        } else {
            EXPECT_TRUE(fetch(download) == body);
        }
        EXPECT_THAT(ranges(host), ElementsAreArray({"|", checked ? "bytes=100000-|" : "|"}));
    }
}

// A resumed transfer reports progress of the whole stream: the bar does not
// fall back, and a restarted one counts from zero again.
TEST_F(ResilientDownloadTest, ProgressCountsFromTheStartOfTheStream) {
    std::vector<std::int64_t> announced;
    std::vector<std::int64_t> received;
    client.OnWorkBegin = [&](std::int64_t size) { announced.push_back(size); };
    client.OnWork = [&](std::int64_t bytes) { received.push_back(bytes); };
    primary.queue(path, testing::cutAfter(100'000));

    EXPECT_TRUE(fetchFrom({base(primary)}) == body);

    EXPECT_THAT(announced, ElementsAreArray({std::int64_t(body.size()), std::int64_t(body.size())}));
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    EXPECT_EQ(received.back(), std::int64_t(body.size()));
    ASSERT_TRUE(client.OnWork);
    received.clear();
    client.OnWork(5);
    EXPECT_THAT(received, ElementsAreArray({5}));  // the client's own handler is back
}

TEST_F(ResilientDownloadTest, PermanentFailuresAreNotRetried) {
    for (int status : {404, 403, 400}) {
        SCOPED_TRACE(status);
        FaultyHost host;
        host.serve(path, body);
        host.queue(path, testing::answer(status));
        try {
            fetchFrom({base(host)});
            ADD_FAILURE() << "no failure";
        } catch (const platform::HttpProtocolError& error) {
            EXPECT_EQ(error.status(), status);
        }
        EXPECT_EQ(host.requests().size(), 1u);
    }
}

// A server that ignores ranges, or a stream that changed, starts the file
// over: the file never mixes two versions.
TEST_F(ResilientDownloadTest, WholeAnswerToARangeStartsTheFileOver) {
    primary.queue(path, testing::cutAfter(100'000));
    primary.ignoreRanges();
    EXPECT_TRUE(fetchFrom({base(primary)}) == body);
    EXPECT_EQ(primary.bodyBytesSent(), 100'000 + body.size());

    // The stream is replaced between the cut and the next request.
    FaultyHost changing;
    changing.serve(path, body);
    changing.queue(path, testing::cutAfter(100'000));
    const std::string newer = testing::patternBytes(200'000, 9);
    platform::FileDescriptor file = platform::FileDescriptor::open(dir.path() / "x", O_RDWR | O_CREAT | O_TRUNC, 0600);
    platform::HttpAnswer answer;
    EXPECT_THROW(client.GetToFile(changing.url(path), file.get(), {}, answer), platform::HttpError);
    EXPECT_EQ(answer.validator, "\"1\"");
    EXPECT_EQ(answer.bodyBytes, 100'000);
    changing.serve(path, newer, "\"2\"");

    client.GetToFile(changing.url(path), file.get(), {answer.bodyBytes, answer.validator}, answer);

    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.validator, "\"2\"");
    EXPECT_TRUE(testing::readFile(dir.path() / "x") == newer);
    EXPECT_EQ(changing.requests().back().ifRange, "\"1\"");
}

TEST_F(ResilientDownloadTest, RetriesAreBoundedPerHostAndPerRun) {
    for (int i = 0; i < 10; ++i) primary.queue(path, testing::answer(503));
    EXPECT_THROW(fetchFrom({base(primary)}), platform::HttpError);
    EXPECT_EQ(primary.requests().size(), 3u);  // attempts per host

    FaultyHost other;
    other.serve(path, body);
    for (int i = 0; i < 10; ++i) other.queue(path, testing::cutAfter(10));
    policy.attemptsPerHost = 100;
    policy.retriesPerRun = 4;
    ResilientDownload download({base(other)}, policy, stop.get_token());
    EXPECT_THROW(fetch(download), platform::HttpError);
    EXPECT_EQ(other.requests().size(), 5u);
    EXPECT_EQ(download.retriesUsed(), 4);
}

// A link that drops every so often still brings a large file: attempts that
// bring enough bytes use up no bounds, and each byte crosses it once.
TEST_F(ResilientDownloadTest, AttemptsThatProgressDoNotUseTheBounds) {
    policy.attemptsPerHost = 2;
    policy.retriesPerRun = 1;
    policy.progressBytes = 40'000;
    primary.cutEveryAnswerAfter(50'000);
    ResilientDownload download({base(primary)}, policy, stop.get_token());

    EXPECT_TRUE(fetch(download) == body);
    EXPECT_EQ(primary.requests().size(), 6u);  // 300,000 bytes, 50,000 per answer
    EXPECT_EQ(primary.bodyBytesSent(), body.size());
    EXPECT_EQ(download.retriesUsed(), 0);
}

// Restarting from the beginning is no progress: a host that ignores ranges
// and drops every answer before its end uses up its attempts.
TEST_F(ResilientDownloadTest, HostThatIgnoresRangesAndKeepsDroppingUsesUpItsAttempts) {
    policy.progressBytes = 40'000;
    primary.ignoreRanges();
    primary.cutEveryAnswerAfter(60'000);

    EXPECT_THROW(fetchFrom({base(primary)}), platform::HttpError);
    EXPECT_EQ(primary.requests().size(), 4u);  // one that progressed, then the host's three attempts
}

// Bytes kept by an earlier run are continued under their validator; when
// the host refuses the range (416), the file starts over.
TEST_F(ResilientDownloadTest, KeptBytesAreContinued) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        std::vector<std::string> expectedRanges;
    };
    const std::vector<Case> cases = {
        {"part of the stream", {}, {"bytes=100000-|\"1\""}},
        {"a range the host refuses", {testing::answer(416)}, {"bytes=100000-|\"1\"", "|"}},
    };
    const core::PatchEntry entry{"\\big.bin", "0123456789ABCDEF0123456789ABCDEF"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyHost host;
        host.serve(path, body);
        const fs::path stream = partialStreamPath(dir.path(), entry.path);
        for (const auto& fault : c.faults) host.queue(path, fault);
        testing::writeFile(stream, body.substr(0, 100'000));
        testing::writeFile(stream.string() + std::string(core::partialRecordSuffix),
                           recordText({entry.path, entry.digest, "", "\"1\"", 100'000}));
        PartialStream file(dir.path(), entry, 1 << 20);
        ResilientDownload download({base(host)}, policy, stop.get_token());

        download.fetch(client, "/big.bin.zip", file);

        EXPECT_TRUE(testing::readFile(stream) == body);
        EXPECT_THAT(ranges(host), ElementsAreArray(c.expectedRanges));
    }
}

// A host that fails after its attempts is left; the next one continues
// from the same byte when it serves the same version of the stream.
TEST_F(ResilientDownloadTest, MirrorContinuesFromTheSameByte) {
    FaultyHost mirror;
    mirror.serve(path, body);
    primary.queue(path, testing::cutAfter(50'000));
    for (int i = 0; i < 5; ++i) primary.queue(path, testing::answer(503));
    ResilientDownload download({base(primary), base(mirror)}, policy, stop.get_token());

    EXPECT_TRUE(fetch(download) == body);
    EXPECT_EQ(primary.requests().size(), 3u);
    EXPECT_THAT(ranges(mirror), ElementsAreArray({"bytes=50000-|\"1\""}));
    EXPECT_THAT(download.hosts(), ElementsAreArray({base(mirror)}));

    // The next file goes straight to the mirror.
    EXPECT_TRUE(fetch(download) == body);
    EXPECT_EQ(primary.requests().size(), 3u);
}

// A host that dribbles the stream below the minimum rate is left for the
// next one at once, which continues from the same byte.
TEST_F(ResilientDownloadTest, HostBelowTheMinimumRateIsLeftForTheNext) {
    policy.minBytesPerSecond = 100'000;
    policy.rateWindow = 300ms;
    policy.stallTimeout = 5s;
    FaultyHost mirror;
    mirror.serve(path, body);
    primary.queue(path, testing::dribbleAfter(20'000));
    ResilientDownload download({base(primary), base(mirror)}, policy, stop.get_token());
    const auto started = std::chrono::steady_clock::now();

    EXPECT_TRUE(fetch(download) == body);

    // The dribble takes 280,000 × 20 ms; only a kept slow attempt lasts long.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(primary.requests().size(), 1u);
    ASSERT_EQ(mirror.requests().size(), 1u);
    EXPECT_EQ(mirror.requests()[0].ifRange, "\"1\"");
    EXPECT_THAT(download.hosts(), ElementsAreArray({base(mirror)}));
}

TEST_F(ResilientDownloadTest, MirrorWithAnotherVersionStartsOver) {
    FaultyHost mirror;
    mirror.serve(path, body, "\"other\"");
    primary.queue(path, testing::cutAfter(50'000));
    for (int i = 0; i < 5; ++i) primary.queue(path, testing::answer(503));

    EXPECT_TRUE(fetchFrom({base(primary), base(mirror)}) == body);
    EXPECT_EQ(mirror.bodyBytesSent(), body.size());
}

TEST_F(ResilientDownloadTest, StopEndsTheBackOffWaitAtOnce) {
    primary.queue(path, testing::answer(503, "60"));
    std::thread canceller([this] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(fetchFrom({base(primary)}), platform::HttpDisconnected);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // catches a hang only
}

// A Retry-After is honoured up to a minute, however long the host asks for.
TEST_F(ResilientDownloadTest, RetryAfterIsHonouredUpToAMinute) {
    const fs::path log = dir.path() / "download.log";
    platform::logToFile(log, 1 << 20);
    primary.queue(path, testing::answer(503, "300"));
    std::thread canceller([&] {
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (testing::readFile(log).find("retrying") == std::string::npos &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(10ms);
        stop.request_stop();
    });
    EXPECT_THROW(fetchFrom({base(primary)}), platform::HttpDisconnected);
    canceller.join();
    platform::logToFile({}, 0);

    const std::string text = testing::readFile(log);
    EXPECT_NE(text.find("from byte 0 in 60000 ms"), std::string::npos) << text;
}

TEST_F(ResilientDownloadTest, ListComesFromTheFirstHostThatAnswers) {
    const std::string refusing = "http://127.0.0.1:" + std::to_string(testing::freePort()) + "/patchlist_1/";
    primary.serve("/patchlist_1//list.txt", "the list");
    ResilientDownload download({refusing, base(primary)}, policy, stop.get_token());

    EXPECT_EQ(download.fetchText(client, "/list.txt"), "the list");
    EXPECT_THAT(download.hosts(), ElementsAreArray({base(primary)}));

    ResilientDownload nobody({refusing}, policy, stop.get_token());
    EXPECT_THROW(nobody.fetchText(client, "/list.txt"), platform::HttpError);
}

}  // namespace
}  // namespace arvenhold::update
