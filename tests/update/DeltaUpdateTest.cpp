// Delta updates of a large file against loopback download hosts: the chunks
// its old copy lacks come as byte ranges of the published stream, and every
// fault (a bad index, bad bytes, a host that ignores or refuses ranges, an
// old file that changes, a cancel, a full disk) ends either in the listed
// file or in the whole-file fetch, never in a mixed file.
#include "update/delta/DeltaUpdate.h"

#include "core/ServiceHosts.h"
#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "tests/update/RunToEnd.h"
#include "tests/update/DigestOf.h"
#include "tests/update/RecordingView.h"
#include "update/ThreadManager.h"

#include "core/PublishedNames.h"
#include "core/ReservedNames.h"
#include "platform/File.h"
#include "platform/Log.h"
#include "tests/common/FaultyHost.h"
#include "tests/common/TempDir.h"
#include "tests/update/Bzip2.h"
#include "tests/update/ChunkedStream.h"
#include "update/unpack/UnpackError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace arvenhold::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::chunkedStream;
using testing::FaultyHost;
using testing::randomBytes;
using testing::TempDir;

const std::string listed = "\\data\\pack.dat";

std::string slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
const std::string streamOnHost = "/patchlist_1/" + slashed(core::streamPathFor(listed));
const std::string indexOnHost = "/patchlist_1/" + slashed(core::chunkIndexPathFor(listed));

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
void writeAll(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The old file with `bytes` replaced at `at`.
std::string replaced(std::string content, std::size_t at, const std::string& bytes) {
    content.replace(at, bytes.size(), bytes);
    return content;
}

std::size_t rangeRequests(const FaultyHost& host) {
    const auto requests = host.requests();
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
        return request.path == streamOnHost && !request.range.empty();
    }));
}

std::vector<std::string> temporariesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(core::runTemporaryPrefix)) names.push_back(name);
    }
    return names;
}

std::size_t piecesIn(const fs::path& dir) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        count += entry.path().filename().string().starts_with(core::deltaPiecePrefix);
    return count;
}

class DeltaUpdateTest : public ::testing::Test {
protected:
    DeltaUpdateTest() {
        platform::logToStderr(std::getenv("ARVENHOLD_TEST_LOG") != nullptr);
        client = root.path() / "client";
        target = client / "data" / "pack.dat";
        writeAll(target, oldContent);
        policy.firstDelay = 1ms;
        policy.longestDelay = 4ms;
        policy.stallTimeout = 1s;
        policy.attemptsPerHost = 2;
        publish(first, published);
        publish(second, published);
    }

    static void publish(FaultyHost& host, const testing::ChunkedStream& stream) {
        host.serve(streamOnHost, stream.stream);
        host.serve(indexOnHost, stream.indexBytes);
    }

    std::optional<platform::SiblingTempFile> patch(std::vector<FaultyHost*> hosts = {}) {
        if (hosts.empty()) hosts = {&first, &second};
        std::vector<std::string> bases;
        for (FaultyHost* host : hosts) bases.push_back(host->url("/patchlist_1/"));
        downloads.emplace(bases, policy, stop.get_token());
        deltas.emplace(*downloads, DeltaUpdater::Context{client, "owner", [this](const fs::path&) { return freeBytes; },
                                                         [this] { return cancelled(); }, true});
        return patchAgain();
    }
    std::optional<platform::SiblingTempFile> patchAgain() {
        DeltaFile file{listed, target, published.index.fileMd5, core::streamPathFor(listed),
                       core::chunkIndexPathFor(listed)};
        return deltas->patch(
            http, file,
            [this](std::uint64_t done, std::uint64_t planned) {
                progress.push_back({done, planned});
            },
            beginWhole);
    }

    // The verified new file, installed.
    void install(std::optional<platform::SiblingTempFile>& patched) {
        ASSERT_TRUE(patched);
        patched->commit();
        EXPECT_EQ(readAll(target), newContent);
    }

    TempDir root;
    fs::path client;
    fs::path target;
    // 6 MiB of bytes that do not compress, 100 KiB of them changed in the middle.
    const std::string oldContent = randomBytes(6 << 20, 1);
    const std::string newContent = replaced(oldContent, 3 << 20, randomBytes(100 << 10, 2));
    testing::ChunkedStream published = chunkedStream(newContent);
    FaultyHost first;
    FaultyHost second;
    DownloadPolicy policy;
    std::stop_source stop;
    platform::HttpClient http;
    std::optional<ResilientDownload> downloads;
    std::optional<DeltaUpdater> deltas;
    std::function<bool()> cancelled = [] { return false; };
    std::uint64_t freeBytes = std::uint64_t{1} << 40;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    WholeFetch beginWhole;
};

TEST_F(DeltaUpdateTest, OnlyTheChangedChunksAreFetchedAsRanges) {
    auto patched = patch();
    install(patched);
    const auto requests = first.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, indexOnHost);
    std::size_t rangeBytes = 0;
    for (const auto& request : requests) {
        if (request.path != streamOnHost) continue;
        ASSERT_TRUE(request.range.starts_with("bytes=")) << "a stream request without a range";
        const auto dash = request.range.find('-');
        rangeBytes += std::stoull(request.range.substr(dash + 1)) - std::stoull(request.range.substr(6, dash - 6)) + 1;
    }
    // The ranges hold the blocks of the chunks the old file lacks, and
    // between them at most the gaps too small for a request of their own.
    const auto old = testing::chunkedStream(oldContent);
    std::set<core::ChunkHash> held;
    for (const auto& chunk : old.index.chunks) held.insert(chunk.hash);
    const auto places = core::chunkPlaces(published.index);
    std::uint64_t missingBytes = 0;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (held.contains(published.index.chunks[i].hash)) continue;
        missingBytes += places[i].lastByte - places[i].firstByte + 1;
        ++missing;
    }
    EXPECT_GT(missing, 0u);
    EXPECT_LT(missing, places.size() / 2);
    EXPECT_GE(rangeBytes, missingBytes - missing);  // neighbouring blocks share a byte
    EXPECT_LE(rangeBytes, missingBytes + missing * core::deltaMergeGapBytes);
    EXPECT_TRUE(second.requests().empty());
    // The file bar moves with the range bytes and ends full.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_EQ(progress.back().second, rangeBytes);
    EXPECT_EQ(piecesIn(client), 1u) << "the caller drops the pieces once the file is installed";
    deltas->dropPieces(listed);
    EXPECT_EQ(piecesIn(client), 0u);
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
}

// Each bad index leaves the file to the whole-file fetch and keeps every host.
TEST_F(DeltaUpdateTest, BadIndexesLeaveTheFileWholeAndKeepTheHosts) {
    std::string otherVersion = published.indexBytes;
    otherVersion[8] = 2;
    core::ChunkIndex otherFile = published.index;
    otherFile.fileMd5[0] ^= 1;
    core::ChunkIndex badSums = published.index;
    badSums.chunks[0].plainLength += 1;
    core::ChunkIndex otherChunker = published.index;
    otherChunker.parameters.average *= 2;
    const struct {
        const char* name;
        std::optional<std::string> index;  // none: not published (404)
    } cases[] = {
        {"missing", std::nullopt},
        {"cut short", published.indexBytes.substr(0, published.indexBytes.size() - 1)},
        {"over its size", published.indexBytes + "x"},
        {"another version", otherVersion},
        {"another chunker", core::writeChunkIndex(otherChunker)},
        {"sums that do not add up", core::writeChunkIndex(badSums)},
        {"another file's MD5", core::writeChunkIndex(otherFile)},
        {"not an index", "hello"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        FaultyHost host;
        host.serve(streamOnHost, published.stream);
        if (bad.index) host.serve(indexOnHost, *bad.index);
        EXPECT_FALSE(patch({&host, &second}));
        EXPECT_EQ(downloads->hosts().size(), 2u);
        EXPECT_EQ(rangeRequests(host), 0u);
        EXPECT_EQ(readAll(target), oldContent);
        EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
    }
}

// Bytes that fail their chunk's hash: the range once more, then the next
// host, then the whole file.
TEST_F(DeltaUpdateTest, ChunksFailingTheirHashTryTheRangeAgainThenTheNextHost) {
    std::string damaged = published.stream;
    for (std::size_t i = 0; i < damaged.size(); i += 1000) damaged[i] = static_cast<char>(~damaged[i]);
    first.serve(streamOnHost, damaged);
    auto patched = patch();
    install(patched);
    EXPECT_EQ(rangeRequests(first), 2u);
    EXPECT_GE(rangeRequests(second), 1u);
    EXPECT_EQ(downloads->hosts().size(), 1u) << "the host that sent bad bytes twice is left";

    second.serve(streamOnHost, damaged);
    writeAll(target, oldContent);
    deltas->dropPieces(listed);
    EXPECT_FALSE(patchAgain()) << "the last host's bad bytes leave the file to the whole-file fetch";
    EXPECT_EQ(readAll(target), oldContent);
}

// Its answer to the range is the whole-file fetch: the stream is sent once.
TEST_F(DeltaUpdateTest, AHostThatIgnoresRangesSendsTheWholeFetchAndGetsNoMoreDeltas) {
    first.ignoreRanges();
    const fs::path wholeStream = root.path() / "whole.zip";
    writeAll(wholeStream, "bytes kept from an earlier fetch");
    const platform::FileDescriptor wholeFile = platform::openFile(wholeStream, platform::FileAccess::readWrite);
    PlainStreamFile whole(wholeFile.get());
    int begun = 0;
    beginWhole = [&]() -> StreamFile& {
        ++begun;
        return whole;
    };
    EXPECT_FALSE(patch());
    EXPECT_EQ(begun, 1);
    EXPECT_TRUE(readAll(wholeStream) == published.stream) << "the whole answer is the whole-file fetch";
    EXPECT_EQ(first.timesRequested(streamOnHost), 1) << "the stream is not fetched again after its whole answer";
    EXPECT_EQ(downloads->hosts().size(), 2u);
    EXPECT_EQ(downloads->soleSender(), first.url("/patchlist_1/"));
    const std::size_t asked = first.requests().size();
    EXPECT_FALSE(patchAgain());
    EXPECT_EQ(first.requests().size(), asked) << "not even the index is fetched again from that host";
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(readAll(target), oldContent);
    EXPECT_EQ(piecesIn(client), 0u);
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
}

// A host whose stream has another size (a wrong Content-Range total) or that
// refuses the range: the next host serves it; the last one leaves the file whole.
TEST_F(DeltaUpdateTest, RefusedRangesAndWrongTotalsGoToTheNextHost) {
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "416" : "wrong total");
        FaultyHost host;
        host.serve(indexOnHost, published.indexBytes);
        host.serve(streamOnHost, refuse ? published.stream : published.stream + "more");
        if (refuse)
            for (int i = 0; i < 8; ++i) host.queue(streamOnHost, testing::answer(416));
        writeAll(target, oldContent);
        auto patched = patch({&host, &second});
        install(patched);
        EXPECT_EQ(downloads->hosts().size(), 1u);
        EXPECT_EQ(rangeRequests(host), 1u);
        deltas->dropPieces(listed);

        FaultyHost last;
        last.serve(indexOnHost, published.indexBytes);
        last.serve(streamOnHost, published.stream + "more");
        writeAll(target, oldContent);
        EXPECT_FALSE(patch({&last}));
        EXPECT_EQ(downloads->hosts().size(), 1u);
    }
}

// The old file changes after it was cut: the chunk whose bytes changed is
// fetched, and the new file is still the listed one.
TEST_F(DeltaUpdateTest, AnOldFileThatChangesUnderwayCostsItsChunkNotTheFile) {
    bool changed = false;
    cancelled = [&] {
        if (!changed && rangeRequests(first) > 0) {
            changed = true;
            std::fstream file(target, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(100);
            file.put('!');
        }
        return false;
    };
    const std::size_t plannedRanges = [&] {
        auto patched = patch();
        install(patched);
        return rangeRequests(first);
    }();
    EXPECT_TRUE(changed);
    EXPECT_GE(plannedRanges, 2u) << "the changed chunk is fetched on top of the planned ranges";
}

// A cancel mid-fetch leaves the old file and no temporary; the ranges kept
// let the next run fetch only what it lacks.
TEST_F(DeltaUpdateTest, ACancelKeepsTheFetchedRangesForTheNextRun) {
    // Two edits far apart: two ranges.
    const std::string twoEdits = replaced(newContent, 500 << 10, randomBytes(10 << 10, 3));
    const auto twice = chunkedStream(twoEdits);
    publish(first, twice);
    published = twice;
    cancelled = [&] { return rangeRequests(first) >= 1 && piecesIn(client) == 1; };
    EXPECT_THROW(patch(), UnpackCancelled);
    EXPECT_EQ(readAll(target), oldContent);
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
    const std::size_t before = rangeRequests(first);
    EXPECT_EQ(before, 1u);

    cancelled = [] { return false; };
    auto patched = patch();
    ASSERT_TRUE(patched);
    patched->commit();
    EXPECT_EQ(readAll(target), twoEdits);
    EXPECT_EQ(rangeRequests(first), before + 1) << "only the range not kept is fetched";
}

// A cancel while the new file is written leaves the old file and no
// temporary; the ranges are all kept, so the next run fetches none.
TEST_F(DeltaUpdateTest, ACancelWhileTheNewFileIsWrittenKeepsEveryRange) {
    cancelled = [&] { return !temporariesIn(target.parent_path()).empty(); };
    EXPECT_THROW(patch(), UnpackCancelled);
    EXPECT_EQ(readAll(target), oldContent);
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
    const std::size_t fetched = rangeRequests(first);
    EXPECT_GE(fetched, 1u);
    EXPECT_EQ(piecesIn(client), fetched);

    cancelled = [] { return false; };
    auto patched = patch();
    install(patched);
    EXPECT_EQ(rangeRequests(first), fetched) << "the kept ranges serve the next run";
}

TEST_F(DeltaUpdateTest, ALowDiskEndsTheFileWithTheReserveError) {
    freeBytes = freeSpaceReserve;
    EXPECT_THROW(patch(), DiskSpaceLow);
    EXPECT_EQ(readAll(target), oldContent);
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
}

// An index whose whole-file hash is not the result's: nothing installed,
// the caller fetches the stream whole.
TEST_F(DeltaUpdateTest, AResultThatDoesNotVerifyLeavesTheFileWhole) {
    core::ChunkIndex wrongHash = published.index;
    wrongHash.fileSha256[0] ^= 1;
    first.serve(indexOnHost, core::writeChunkIndex(wrongHash));
    EXPECT_FALSE(patch());
    EXPECT_EQ(readAll(target), oldContent);
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
}

TEST_F(DeltaUpdateTest, MostOfTheFileChangedIsFetchedWhole) {
    writeAll(target, randomBytes(6 << 20, 9));
    EXPECT_FALSE(patch());
    EXPECT_EQ(rangeRequests(first), 0u);
}

// The whole run: a large changed file is patched by delta, with the run's
// usual texts; with deltas off, or when the delta fails, it comes whole.
class DeltaRun : public DeltaUpdateTest {
protected:
    DeltaRun() : view(mainThread) {
        for (int i = 1; i <= 3; ++i) first.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "");
        first.serve("/patchlist_1//patchlist.patchl",
                    "PATCHLIST_\r\n[NORMAL]\r\n" + listed + ";" + testing::digestTextOf(newContent) + "\r\n");
    }

    UpdateOutcome run(bool delta, bool dryRun = false) {
        core::ServiceHosts hosts;
        hosts.downloadHost = first.host();
        hosts.customListHost = first.host();
        UpdateRunSettings settings;
        settings.patchListUrl = hosts.patchListBaseUrl(1);
        settings.serverNum = 1;
        for (int list = 1; list <= 3; ++list) settings.customListUrls[list - 1] = hosts.customListUrl(list);
        settings.clientDir = client;
        settings.download = policy;
        settings.availableBytes = [](const fs::path&) { return std::uint64_t{1} << 40; };
        settings.delta = delta;
        settings.dryRun = dryRun;
        return testing::runToEnd(mainThread, settings, view);
    }

    platform::PlainMainThread mainThread;
    testing::RecordingView view;
};

TEST_F(DeltaRun, ALargeChangedFileIsPatchedByDeltaUnlessDeltasAreOff) {
    EXPECT_EQ(run(true), UpdateOutcome::Updated);
    EXPECT_EQ(readAll(target), newContent);
    EXPECT_GE(rangeRequests(first), 1u);
    const std::size_t deltaBytes = first.bodyBytesSent();
    EXPECT_LT(deltaBytes, published.stream.size() / 2);
    EXPECT_EQ(piecesIn(client), 0u);
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
    // The file bar ends full over the range bytes, not over the whole stream.
    EXPECT_EQ(view.lastTransfer.first, view.lastTransfer.second);
    EXPECT_GT(view.lastTransfer.second, 0);
    EXPECT_LT(view.lastTransfer.second, static_cast<std::int64_t>(deltaBytes));
    const std::vector<std::string> texts(view.events.end() - 3, view.events.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"downloading pack.dat", "installing pack.dat", "updated"}));

    writeAll(target, oldContent);
    const auto before = first.requests().size();
    EXPECT_EQ(run(false), UpdateOutcome::Updated);
    EXPECT_EQ(readAll(target), newContent);
    const auto requests = first.requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
        EXPECT_NE(requests[i].path, indexOnHost) << "no index is asked for with deltas off";
        EXPECT_TRUE(requests[i].range.empty());
    }
}

// A dry run reports the index and range bytes a delta would fetch, and the
// whole stream of a file without an old copy, and changes nothing.
TEST_F(DeltaRun, ADryRunReportsWhatADeltaWouldFetchAndChangesNothing) {
    const std::string small = "small file";
    first.serve("/patchlist_1//patchlist.patchl", "PATCHLIST_\r\n[NORMAL]\r\n" + listed + ";" +
                                                      testing::digestTextOf(newContent) + "\r\n\\new.txt;" +
                                                      testing::digestTextOf(small) + "\r\n");
    first.serve("/patchlist_1//new.txt.zip", testing::bzip2(small));
    const auto before = fs::last_write_time(target);
    EXPECT_EQ(run(true, true), UpdateOutcome::Updated);
    ASSERT_EQ(view.planned.size(), 2u);
    const auto& delta = view.planned[0];
    EXPECT_EQ(delta.path, listed);
    EXPECT_TRUE(delta.delta);
    EXPECT_EQ(delta.wholeBytes, published.stream.size());
    ASSERT_TRUE(delta.bytes);
    EXPECT_LT(*delta.bytes, published.stream.size() / 2);
    EXPECT_GT(*delta.bytes, published.indexBytes.size());
    EXPECT_EQ(view.planned[1].path, "\\new.txt");
    EXPECT_FALSE(view.planned[1].bytes) << "an unsigned stream without an index has no size before its fetch";
    EXPECT_EQ(rangeRequests(first), 0u);
    for (const auto& request : first.requests()) EXPECT_FALSE(request.path.ends_with(".zip")) << request.path;
    EXPECT_EQ(readAll(target), oldContent);
    EXPECT_EQ(fs::last_write_time(target), before);
    EXPECT_FALSE(fs::exists(client / "new.txt"));
    EXPECT_FALSE(fs::exists(client / core::directoryLockName)) << "a dry run takes no lock";
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
    EXPECT_EQ(std::find(view.events.begin(), view.events.end(), "updated"), view.events.end());

    // With deltas off, the large file is reported whole.
    view.planned.clear();
    EXPECT_EQ(run(false, true), UpdateOutcome::Updated);
    ASSERT_EQ(view.planned.size(), 2u);
    EXPECT_FALSE(view.planned[0].delta);
}

TEST_F(DeltaRun, AHostThatIgnoresRangesSendsTheFileOnce) {
    first.ignoreRanges();
    EXPECT_EQ(run(true), UpdateOutcome::Updated);
    EXPECT_EQ(readAll(target), newContent);
    EXPECT_EQ(first.timesRequested(streamOnHost), 1);
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"scanning", "downloading pack.dat", "installing pack.dat", "updated"}));
    // The file bar runs over the whole stream (sent chunked: of no size
    // announced).
    EXPECT_EQ(view.lastTransfer.first, static_cast<std::int64_t>(published.stream.size()));
    EXPECT_EQ(piecesIn(client), 0u);
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
}

TEST_F(DeltaRun, AFailedDeltaFallsBackToTheWholeStream) {
    core::ChunkIndex wrongHash = published.index;
    wrongHash.fileSha256[0] ^= 1;
    first.serve(indexOnHost, core::writeChunkIndex(wrongHash));
    EXPECT_EQ(run(true), UpdateOutcome::Updated);
    EXPECT_EQ(readAll(target), newContent);
    // The status line names the file once, as for any whole-file fetch.
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"scanning", "downloading pack.dat", "installing pack.dat", "updated"}));
    EXPECT_EQ(temporariesIn(client), std::vector<std::string>{});
}

TEST(DeltaPlanTest, TheOldFileIsCutAsThePublisherCutsIt) {
    const std::string content = randomBytes(5 << 20, 5);
    TempDir dir;
    writeAll(dir.path() / "file", content);
    const auto published = chunkedStream(content);
    const auto local = chunkLocalFile(dir.path() / "file", [] { return false; });
    ASSERT_EQ(local.size(), published.index.chunks.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
        EXPECT_EQ(local[i].length, published.index.chunks[i].plainLength);
        EXPECT_EQ(local[i].hash, published.index.chunks[i].hash);
    }
}

}  // namespace
}  // namespace arvenhold::update
