// An update run of a launcher that trusts a root key, as the window and the
// headless patcher drive it: the patch list and the streams come by hash as
// the signed release manifest lists them, and every refusal ends the run
// without installing anything, with the event the status line shows.
#include "update/ThreadManager.h"

#include "core/ReservedNames.h"
#include "core/ServiceHosts.h"
#include "platform/Log.h"
#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "tests/common/TempDir.h"
#include "tests/core/ManifestFixture.h"
#include "tests/update/Bzip2.h"
#include "tests/update/RunToEnd.h"
#include "tests/update/ChunkedStream.h"
#include "tests/update/DigestOf.h"
#include "tests/common/FaultyHost.h"
#include "tests/update/Loopback.h"
#include "update/transfer/PartialStream.h"
#include "tests/update/RecordingView.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>

namespace arvenhold::update {
namespace {

namespace fs = std::filesystem;
using testing::bzip2;
using testing::digestTextOf;
using testing::patternBytes;
using testing::readFile;
using testing::TempDir;
using testing::TestKey;
using testing::TestPublisher;
using testing::writeFile;

const std::string listFile = "patchlist_1/patchlist.patchl";
const std::string streamFile = "patchlist_1/system/game.exe.zip";

// A 6 MiB pack of which 100 KiB changed, listed with the game and
// published without its index.
struct ChangedPack {
    std::string oldPack;
    std::string newPack;
    testing::ChunkedStream chunked;
    std::string byHash;  // its stream's path on a host
};

const std::string packFile = "patchlist_1/data/pack.dat.zip";

class TrustedUpdateRun : public ::testing::Test {
protected:
    TrustedUpdateRun() : view(mainThread) {
        client = root.path() / "client";
        fs::create_directories(client);
        writeFile(client / "system" / "game.exe", "old game");
        publisher.makeFirstRoot(rootKey);
        server.serve("/" + core::rootDocumentPath(1), publisher.roots[1]);
        for (int i = 1; i <= 3; ++i) server.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "");
        publishGame(game);
        policy.firstDelay = std::chrono::milliseconds(1);
        policy.stallTimeout = std::chrono::seconds(1);
    }

    // Lists `content` as the game in the patch list and its stream.
    void publishGame(const std::string& content) {
        files[listFile] = listOf(content);
        files[streamFile] = bzip2(content);
        unpacked[streamFile] = content.size();
    }
    ChangedPack listChangedPack() {
        ChangedPack pack;
        pack.oldPack = testing::randomBytes(6 << 20, 1);
        pack.newPack = pack.oldPack;
        pack.newPack.replace(3 << 20, 100 << 10, testing::randomBytes(100 << 10, 2));
        pack.chunked = testing::chunkedStream(pack.newPack);
        files[listFile] = listOf(game) + "\\data\\pack.dat;" + digestTextOf(pack.newPack) + "\r\n";
        files[packFile] = pack.chunked.stream;
        unpacked[packFile] = pack.newPack.size();
        pack.byHash = "/" + core::byHashPath(core::sha256Hex(pack.chunked.stream));
        return pack;
    }
    static std::string listOf(const std::string& content) {
        return "PATCHLIST_\r\n[NORMAL]\r\n\\system\\game.exe;" + digestTextOf(content) + "\r\n";
    }

    // Lists `files` in a manifest that runs from an hour ago to `expires`
    // and serves each file by its hash.
    core::ReleaseManifest manifest(std::int64_t expires) {
        core::ReleaseManifest listed;
        listed.origin = origin;
        listed.rootVersion = 1;
        listed.sequence = ++sequence;
        listed.issued = std::time(nullptr) - 3600;
        listed.expires = expires;
        for (const auto& [path, content] : files) {
            server.serve("/" + core::byHashPath(core::sha256Hex(content)), content);
            const auto size = unpacked.find(path);
            listed.files.push_back({path, content.size(), core::sha256Hex(content),
                                    size == unpacked.end() ? std::nullopt : std::optional(size->second)});
        }
        return listed;
    }
    void publish(const core::ReleaseManifest& listed, const TestKey& key) {
        const std::string text = core::serializeManifest(listed);
        manifestText = text;
        server.serve("/" + std::string(core::manifestName), text);
        server.serve("/" + std::string(core::manifestSignatureName), core::signEd25519(text, *key.secret));
    }
    void publish() { publish(manifest(std::time(nullptr) + 3600), publisher.manifestKey); }
    // What the host serves for the listed `path`.
    void replaceServed(const std::string& path, std::string content) {
        server.serve("/" + core::byHashPath(core::sha256Hex(files.at(path))), std::move(content));
    }

    UpdateOutcome run() {
        UpdateRunSettings settings;
        core::ServiceHosts hosts;
        hosts.downloadHost = origin;
        hosts.mirrorDownloadHosts = mirrors;
        hosts.customListHost = customListHost;
        settings.patchListUrl = hosts.patchListBaseUrl(1);
        settings.mirrorPatchListUrls = hosts.mirrorPatchListBaseUrls(1);
        settings.download = policy;
        settings.availableBytes = availableBytes;
        for (int list = 1; list <= 3; ++list) settings.customListUrls[list - 1] = hosts.customListUrl(list);
        settings.clientDir = client;
        settings.trust = core::TrustSettings{rootKey.key, origin, state.path(), std::time(nullptr)};
        return testing::runToEnd(mainThread, settings, view);
    }

    // Incompressible, so that the stream of any shorter file is smaller than
    // the listed one and only the SHA-256 can refuse it.
    const std::string game = patternBytes(20000, 5);
    testing::FaultyHost server{testing::plainServer()};
    TempDir root;
    TempDir state;
    TestKey rootKey;
    TestPublisher publisher;
    std::map<std::string, std::string> files;
    // The unpacked size of each stream listed on a Stream line.
    std::map<std::string, std::uint64_t> unpacked;
    std::uint64_t sequence = 0;
    // The text of the manifest published last.
    std::string manifestText;
    // The download host the launcher is configured with and its mirrors.
    std::string origin = server.host();
    std::vector<std::string> mirrors;
    std::string customListHost = server.host();
    DownloadPolicy policy;
    AvailableBytes availableBytes = platform::availableDiskBytes;
    platform::PlainMainThread mainThread;
    testing::RecordingView view;
    fs::path client;
};

TEST_F(TrustedUpdateRun, InstallsWhatTheManifestListsFetchingOnlyByHash) {
    publish();
    EXPECT_EQ(run(), UpdateOutcome::Updated);
    EXPECT_TRUE(readFile(client / "system" / "game.exe") == game);
    EXPECT_EQ(view.events.back(), "updated");
    for (const std::string& path : server.requestedPaths()) {
        EXPECT_EQ(path.find("/patchlist_1/"), std::string::npos) << path << " was fetched unsigned";
    }
}

TEST_F(TrustedUpdateRun, EveryAttackEndsTheRunWithNothingInstalled) {
    TestKey intruder;
    const std::string evil = "the attacker's program";
    struct Case {
        const char* name;
        std::function<void()> attack;
        const char* lastEvent;
    };
    const std::vector<Case> cases = {
        // The list line names the attacker's file and the stream carries it:
        // the MD5 agrees, only the manifest can tell.
        {"a changed list line",
         [&] {
             publish();
             replaceServed(listFile, "PATCHLIST_\r\n[NORMAL]\r\n\\system\\game.exe;" + digestTextOf(evil) + "\r\n");
             replaceServed(streamFile, bzip2(evil));
         },
         "failed"},
        {"a changed stream",
         [&] {
             publish();
             replaceServed(streamFile, bzip2(evil));
         },
         "failed"},
        {"a stream larger than listed",
         [&] {
             publish();
             replaceServed(streamFile, files.at(streamFile) + "more");
         },
         "failed"},
        {"a manifest with an unknown key", [&] { publish(manifest(std::time(nullptr) + 3600), intruder); }, "failed"},
        {"a stripped signature",
         [&] {
             publish();
             server.fail("/" + std::string(core::manifestSignatureName), 404);
         },
         "failed"},
        {"an expired manifest", [&] { publish(manifest(std::time(nullptr) - 60), publisher.manifestKey); },
         "update information expired"},
        {"a stream listed without its unpacked size",
         [&] {
             unpacked.erase(streamFile);
             publish();
         },
         "failed"},
        // Signed with the right key and listed with the MD5 of what it
        // unpacks to: only the listed unpacked size refuses it.
        {"a stream that unpacks beyond its listed size",
         [&] {
             const std::string zeros(64 << 20, '\0');
             publishGame(zeros);
             unpacked[streamFile] = game.size();
             publish();
         },
         "failed"},
    };
    const auto published = files;
    const auto sizes = unpacked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files = published;
        unpacked = sizes;
        c.attack();
        view.clear();
        EXPECT_EQ(run(), UpdateOutcome::Failed);
        EXPECT_EQ(readFile(client / "system" / "game.exe"), "old game");
        ASSERT_FALSE(view.events.empty());
        EXPECT_EQ(view.events.back(), c.lastEvent);
        // A refused stream, its whole body received, still empties the bar.
        EXPECT_TRUE(view.fileBarEmpty);
    }
}

// The list caps hold whatever size the manifest names: a patch list listed
// far above its cap is refused before a byte of it is fetched.
TEST_F(TrustedUpdateRun, APatchListListedAboveItsCapIsNeverFetched) {
    policy.listMaxBytes = 1 << 20;
    core::ReleaseManifest listed = manifest(std::time(nullptr) + 3600);
    const std::string byHash = "/" + core::byHashPath(core::sha256Hex(files.at(listFile)));
    for (core::ManifestFile& file : listed.files)
        if (file.path == listFile) file.bytes = std::uint64_t{1} << 62;
    server.serve(byHash, std::string(2 << 20, 'x'));
    publish(listed, publisher.manifestKey);

    EXPECT_EQ(run(), UpdateOutcome::Failed);

    EXPECT_EQ(server.timesRequested(byHash), 0);
    EXPECT_EQ(readFile(client / "system" / "game.exe"), "old game");
    EXPECT_EQ(view.events.back(), "failed");
}

// A signed run reads nothing of the unsigned custom lists: whatever keeps
// them from coming is logged, and the run installs what its manifest lists.
TEST_F(TrustedUpdateRun, CustomListsThatFailNeverStopTheRun) {
    const std::string first = "/custom_patchlist1/list.patchl";
    const struct {
        const char* name;
        std::function<void()> fault;
        std::string failedUrl;
    } cases[] = {
        {"an unreachable custom list host",
         [&] { customListHost = "127.0.0.1:" + std::to_string(testing::freePort()); }, ""},
        {"an error status", [&] { server.fail(first, 404); }, "http://" + server.host() + first},
        {"a list over its cap", [&] { server.serve(first, std::string(policy.listMaxBytes + 1, 'x')); },
         "http://" + server.host() + first},
    };
    policy.listMaxBytes = 4096;
    publish();
    const TempDir logDir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(client / "system" / "game.exe", "old game");
        customListHost = server.host();
        c.fault();
        view.clear();
        const fs::path log = logDir.path() / (std::string(c.name) + ".log");
        platform::logToFile(log, 1 << 20);

        EXPECT_EQ(run(), UpdateOutcome::Updated);
        platform::logToFile({}, 0);

        EXPECT_TRUE(readFile(client / "system" / "game.exe") == game);
        EXPECT_EQ(view.events.back(), "updated");
        EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "list error"), 0);
        const std::string url = c.failedUrl.empty() ? "http://" + customListHost + first : c.failedUrl;
        EXPECT_NE(readFile(log).find("custom list fetch failed; url " + url), std::string::npos) << readFile(log);
        server.serve(first, "");
    }
}

// The streams of a signed release come by hash through the run's resilient
// download: from the root of each download host in turn, resumed, retried;
// a host that sends more bytes than listed is left at once.
TEST_F(TrustedUpdateRun, StreamsComeByHashThroughRetriesResumesAndMirrors) {
    const std::string big = testing::randomBytes(600'000, 7);
    publishGame(big);
    const std::string byHash = "/" + core::byHashPath(core::sha256Hex(files.at(streamFile)));
    struct Case {
        const char* name;
        std::function<void(testing::FaultyHost& origin, testing::FaultyHost& mirror)> faults;
        UpdateOutcome outcome;
        std::size_t originStreamRequests;
    };
    const Case cases[] = {
        // A cut, a resumed transfer that stalls, then 503s until the origin
        // has had its five attempts; the mirror ignores the range it is
        // asked for and sends the whole stream.
        {"cuts, a stall and 503s on the origin, a mirror that ignores ranges",
         [&](testing::FaultyHost& host, testing::FaultyHost& mirror) {
             host.queue(byHash, testing::cutAfter(200'000));
             host.queue(byHash, testing::stallAfter(1000));
             for (int i = 0; i < 3; ++i) host.queue(byHash, testing::answer(503));
             mirror.ignoreRanges();
         },
         UpdateOutcome::Updated, 5},
        {"the origin sends more than listed",
         [&](testing::FaultyHost& host, testing::FaultyHost&) { host.serve(byHash, files.at(streamFile) + "more"); },
         UpdateOutcome::Updated, 1},
        {"every host sends more than listed",
         [&](testing::FaultyHost& host, testing::FaultyHost& mirror) {
             host.serve(byHash, files.at(streamFile) + "more");
             mirror.serve(byHash, files.at(streamFile) + "more");
         },
         UpdateOutcome::Failed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(client / "system" / "game.exe", "old game");
        testing::FaultyHost host;
        testing::FaultyHost mirror;
        for (testing::FaultyHost* each : {&host, &mirror}) {
            each->forwardTo(server.host());
            each->serve(byHash, files.at(streamFile));
        }
        origin = host.host();
        mirrors = {mirror.host()};
        c.faults(host, mirror);
        publish();

        EXPECT_EQ(run(), c.outcome);

        EXPECT_TRUE(readFile(client / "system" / "game.exe") ==
                    (c.outcome == UpdateOutcome::Updated ? big : "old game"));
        std::size_t originRequests = 0;
        for (const auto& request : host.requests()) originRequests += request.path == byHash ? 1 : 0;
        EXPECT_EQ(originRequests, c.originStreamRequests);
        bool mirrorAsked = false;
        for (const auto& request : mirror.requests()) mirrorAsked = mirrorAsked || request.path == byHash;
        EXPECT_TRUE(mirrorAsked);
    }
}

// From its first request a signed run has the download policy's time-outs:
// a host that stalls or drags out the root documents, the release manifest,
// the patch list or a custom list ends the run in seconds, not never.
TEST_F(TrustedUpdateRun, EveryRequestHasTheTimeOutsOfThePolicy) {
    policy.stallTimeout = std::chrono::milliseconds(500);
    policy.textTimeout = std::chrono::seconds(2);
    const std::string manifestPath = "/" + std::string(core::manifestName);
    const std::string rootPath = "/" + core::rootDocumentPath(2);
    const std::string byHash = "/" + core::byHashPath(core::sha256Hex(files.at(listFile)));
    struct Case {
        const char* name;
        std::function<void()> fault;
        bool fails;  // a custom list's failure may leave the run to go on
        // The document whose own address the log must name (the run only
        // knows the list it was after); empty: no trust fetch failed.
        std::string loggedPath;
    };
    const std::vector<Case> cases = {
        {"a manifest that sends its header and then nothing", [&] { server.stallAfter(manifestPath, manifestText, 0); },
         true, manifestPath},
        {"a manifest that comes at 50 bytes a second", [&] { server.trickleAfter(manifestPath, manifestText, 0); },
         true, manifestPath},
        {"a root document that never answers", [&] { server.silent(rootPath); }, true, rootPath},
        {"a patch list that stalls", [&] { server.stallAfter(byHash, files.at(listFile), 10); }, true, byHash},
        {"a custom list that never answers", [&] { server.silent("/custom_patchlist1/list.patchl"); }, false, ""},
    };
    const TempDir logDir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(client / "system" / "game.exe", "old game");
        publish();
        c.fault();
        const fs::path log = logDir.path() / (std::string(c.name) + ".log");
        platform::logToFile(log, 1 << 20);
        const auto started = std::chrono::steady_clock::now();
        const UpdateOutcome outcome = run();
        // The host stalls for a minute: only a request without a time-out
        // waits that long.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        platform::logToFile({}, 0);
        if (c.fails) {
            EXPECT_EQ(outcome, UpdateOutcome::Failed);
        }
        const std::string logged = readFile(log);
        const std::string trustLine = "trust fetch failed; url http://" + server.host();
        if (c.loggedPath.empty()) {
            EXPECT_EQ(logged.find(trustLine), std::string::npos) << logged;
        } else {
            EXPECT_NE(logged.find(trustLine + c.loggedPath), std::string::npos) << logged;
        }
        // The unpublished root document ends the chain with a 404 again,
        // so that the next case meets only its own fault.
        server.remove(rootPath);
    }
}

// A mirror that sends a stream of the listed size but another hash is left
// for the next one, after an origin that was unavailable.
TEST_F(TrustedUpdateRun, MirrorWhoseBytesFailTheHashIsLeftForTheNext) {
    const std::string byHash = "/" + core::byHashPath(core::sha256Hex(files.at(streamFile)));
    std::string wrong = files.at(streamFile);
    wrong.back() ^= 1;
    testing::FaultyHost host;
    testing::FaultyHost lying;
    testing::FaultyHost honest;
    host.forwardTo(server.host());
    for (int i = 0; i < 5; ++i) host.queue(byHash, testing::answer(503));
    lying.serve(byHash, wrong);
    honest.serve(byHash, files.at(streamFile));
    origin = host.host();
    mirrors = {lying.host(), honest.host()};
    publish();

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_TRUE(readFile(client / "system" / "game.exe") == game);
    EXPECT_EQ(lying.requests().size(), 1u);
    EXPECT_EQ(honest.requests().size(), 1u);
}

// A stream listed at 2^40 bytes and sent without end stops at the disk's
// reserve and is not kept.
TEST_F(TrustedUpdateRun, AStreamListedLargerThanTheDiskStopsAtItsReserve) {
    core::ReleaseManifest listed = manifest(std::time(nullptr) + 3600);
    for (auto& file : listed.files)
        if (file.path == streamFile) file.bytes = std::uint64_t{1} << 40;
    server.endless("/" + core::byHashPath(core::sha256Hex(files.at(streamFile))), patternBytes(64 << 10, 2));
    publish(listed, publisher.manifestKey);
    std::atomic<std::uint64_t> lowest{~std::uint64_t{0}};
    availableBytes = [&](const fs::path&) {
        std::uint64_t used = 0;
        for (const auto& file : fs::recursive_directory_iterator(client))
            if (file.is_regular_file()) used += file.file_size();
        const std::uint64_t budget = freeSpaceReserve + (std::uint64_t{8} << 20);
        const std::uint64_t free = used < budget ? budget - used : 0;
        for (auto seen = lowest.load(); free < seen && !lowest.compare_exchange_weak(seen, free);) {
        }
        return free;
    };

    EXPECT_EQ(run(), UpdateOutcome::Failed);

    EXPECT_EQ(readFile(client / "system" / "game.exe"), "old game");
    // The body came up to the reserve and no further.
    EXPECT_GE(lowest.load(), freeSpaceReserve);
    EXPECT_LT(lowest.load(), freeSpaceReserve + (std::uint64_t{3} << 20));
    EXPECT_FALSE(fs::exists(partialStreamPath(client, "\\system\\game.exe")));
}

// A stream kept by a run that failed is continued by the next run, and the
// SHA-256 covers the whole file, the kept bytes included: kept bytes changed
// on the disk (here so that they still unpack to the same file) send the
// stream back to byte 0 instead of being installed.
TEST_F(TrustedUpdateRun, AStreamKeptAcrossRunsIsCheckedWhole) {
    const std::string big = testing::randomBytes(600'000, 8);
    publishGame(big);
    const std::string byHash = "/" + core::byHashPath(core::sha256Hex(files.at(streamFile)));
    policy.attemptsPerHost = 1;
    policy.durablePieceBytes = 64 << 10;
    const fs::path stream = partialStreamPath(client, "\\system\\game.exe");
    for (const bool tampered : {false, true}) {
        SCOPED_TRACE(tampered ? "kept bytes changed" : "kept bytes intact");
        writeFile(client / "system" / "game.exe", "old game");
        testing::FaultyHost host;
        host.forwardTo(server.host());
        host.serve(byHash, files.at(streamFile));
        // A piece is recorded at the first write at least a piece past the
        // last record, and one write brings at most 16 KiB: four records
        // need at most 4 * (64 KiB + 16 KiB - 1) = 327,676 bytes.
        host.queue(byHash, testing::cutAfter(340'000));
        origin = host.host();
        publish();
        ASSERT_EQ(run(), UpdateOutcome::Failed);
        const auto kept = parseRecord(readFile(stream.string() + std::string(core::partialRecordSuffix)));
        ASSERT_TRUE(kept);
        ASSERT_GE(kept->bytes, 4 * policy.durablePieceBytes);
        if (tampered) {
            // "BZh9" becomes "BZh8": the block still fits, the content is the same.
            std::string bytes = readFile(stream);
            bytes[3] = '8';
            writeFile(stream, bytes);
        }

        EXPECT_EQ(run(), UpdateOutcome::Updated);

        EXPECT_TRUE(readFile(client / "system" / "game.exe") == big);
        std::vector<std::string> ranges;
        for (const auto& request : host.requests())
            if (request.path == byHash) ranges.push_back(request.range);
        const std::string resumed = "bytes=" + std::to_string(kept->bytes) + "-";
        EXPECT_EQ(ranges,
                  (tampered ? std::vector<std::string>{"", resumed, ""} : std::vector<std::string>{"", resumed}));
    }
}

// A large file with an old copy is patched by delta from the index its
// File: line lists, fetched by hash like its stream's ranges; an index that
// is not its listing, or whose header is not the Stream: line, leaves the
// file to the whole stream and keeps the host.
TEST_F(TrustedUpdateRun, ALargeFileIsPatchedByDeltaFromItsListedIndex) {
    const auto [oldPack, newPack, chunked, byHash] = listChangedPack();
    // The same length, one chunk's hash changed: only the listing tells.
    std::string tampered = chunked.indexBytes;
    tampered.back() ^= 1;
    core::ChunkIndex otherStream = chunked.index;
    otherStream.streamSha256[0] ^= 1;
    const struct {
        const char* name;
        std::optional<std::string> listedIndex;  // none: published without one
        std::optional<std::string> servedIndex;  // other bytes than listed
        bool byDelta;
    } cases[] = {
        {"its listed index", chunked.indexBytes, std::nullopt, true},
        {"no index", std::nullopt, std::nullopt, false},
        {"an index that is not its File: line", chunked.indexBytes, tampered, false},
        {"an index of another stream", core::writeChunkIndex(otherStream), std::nullopt, false},
    };
    for (const auto& variant : cases) {
        SCOPED_TRACE(variant.name);
        writeFile(client / "system" / "game.exe", game);
        writeFile(client / "data" / "pack.dat", oldPack);
        files.erase(packFile + ".idx");
        if (variant.listedIndex) files[packFile + ".idx"] = *variant.listedIndex;
        testing::FaultyHost host;
        testing::FaultyHost mirror;
        host.forwardTo(server.host());
        mirror.forwardTo(server.host());
        origin = host.host();
        mirrors = {mirror.host()};
        publish();
        if (variant.servedIndex) replaceServed(packFile + ".idx", *variant.servedIndex);

        EXPECT_EQ(run(), UpdateOutcome::Updated);

        EXPECT_TRUE(readFile(client / "data" / "pack.dat") == newPack);
        std::size_t ranges = 0;
        std::size_t whole = 0;
        for (const auto& request : host.requests()) {
            EXPECT_EQ(request.path.find("/patchlist_1/"), std::string::npos) << request.path << " was fetched unsigned";
            if (request.path == byHash) ++(request.range.empty() ? whole : ranges);
        }
        EXPECT_EQ(ranges > 0, variant.byDelta);
        EXPECT_EQ(whole, variant.byDelta ? 0u : 1u);
        EXPECT_TRUE(mirror.requests().empty()) << "the run left its host";
    }
}

// A host that answers a range with the whole stream has that answer taken
// as the file's whole fetch, checked against its listing as any: the stream
// is sent once, and bytes that fail the hash leave the host for the mirror.
TEST_F(TrustedUpdateRun, AHostIgnoringRangesSendsTheWholeFetchCheckedByHash) {
    const auto [oldPack, newPack, chunked, byHash] = listChangedPack();
    files[packFile + ".idx"] = chunked.indexBytes;
    std::string damaged = chunked.stream;
    damaged[damaged.size() / 2] ^= 1;
    for (const bool sendsDamaged : {false, true}) {
        SCOPED_TRACE(sendsDamaged ? "damaged bytes" : "the listed stream");
        writeFile(client / "system" / "game.exe", game);
        writeFile(client / "data" / "pack.dat", oldPack);
        testing::FaultyHost host;
        testing::FaultyHost mirror;
        host.forwardTo(server.host());
        mirror.forwardTo(server.host());
        host.ignoreRanges();
        if (sendsDamaged) host.serve(byHash, damaged);
        origin = host.host();
        mirrors = {mirror.host()};
        publish();

        EXPECT_EQ(run(), UpdateOutcome::Updated);

        EXPECT_TRUE(readFile(client / "data" / "pack.dat") == newPack);
        EXPECT_EQ(host.timesRequested(byHash), 1);
        EXPECT_EQ(mirror.timesRequested(byHash), sendsDamaged ? 1 : 0);
    }
}

}  // namespace
}  // namespace arvenhold::update
