#include "update/ThreadManager.h"

#include "core/IniFileSettingsStore.h"
#include "core/ReservedNames.h"
#include "update/transfer/PartialStream.h"
#include "platform/DirectoryLock.h"
#include "core/ServiceHosts.h"
#include "platform/Log.h"
#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "platform/SiblingTempFile.h"
#include "tests/update/Bzip2.h"
#include "tests/update/DigestOf.h"
#include "tests/common/FaultyHost.h"
#include "tests/update/Loopback.h"
#include "tests/update/RecordingView.h"
#include "tests/common/TempDir.h"
#include "tests/update/WithoutReadOverride.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>

namespace arvenhold::update {
namespace {

namespace fs = std::filesystem;
using testing::bzip2;
using testing::digestTextOf;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using testing::filesBelow;
using testing::patternBytes;
using ::testing::Pointwise;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The digest is that of the plain content, not of the bzip2 stream the server sends, because the
// scan compares it with the file already in the client directory.
std::string entry(const std::string& relative, const std::string& content) {
    return relative + ";" + digestTextOf(content);
}

// The request path of a file of server 1, as the client sends it.
std::string filePath(const std::string& relative) {
    // List paths begin with a backslash, so the result has a double slash: "\a.txt" becomes
    // "/patchlist_1//a.txt.zip". Requests are compared as text, so the second slash has to stay.
    std::string path = "/patchlist_1/" + relative + ".zip";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The double slash belongs to the path the client requests; the server is asked for exactly this
// text.
const std::string listPath = "/patchlist_1//patchlist.patchl";

// Builds the list with CRLF line ends, critical entries before the [NORMAL] line and normal ones
// after it. The header and the [NORMAL] line are there even with no entries, and they count in the
// scan's progress: three entries make five lines.
std::string patchList(const std::vector<std::string>& critical, const std::vector<std::string>& normal) {
    std::string text = "PATCHLIST_\r\n";
    for (const auto& line : critical) text += line + "\r\n";
    text += "[NORMAL]\r\n";
    for (const auto& line : normal) text += line + "\r\n";
    return text;
}

class UpdateRun : public ::testing::Test {
protected:
    // The store needs storeDir and the view needs mainThread, so both must stay declared after
    // what they use; members are built in declaration order, not in the order written here.
    UpdateRun() : store(storeDir.path() / "settings.ini"), view(mainThread) {
        client = root.path() / "client";
        fs::create_directories(client);
        hosts.downloadHost = server.host();
        hosts.customListHost = server.host();
        // With three custom lists in place by default, a test only has to deal with them when it
        // wants one of them to fail.
        for (int i = 1; i <= 3; ++i) server.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "custom");
    }

    void publishList(const std::vector<std::string>& critical, const std::vector<std::string>& normal) {
        server.serve(listPath, patchList(critical, normal));
    }
    void publishFile(const std::string& relative, const std::string& content) {
        server.serve(filePath(relative), bzip2(content));
    }

    // The client's files, without the lock file that every run leaves.
    std::set<std::string> clientFiles() {
        // The result holds paths relative to the client directory with forward slashes. Comparing
        // the whole set also catches temporaries or partial streams a run should not have left.
        auto files = filesBelow(client);
        files.erase(std::string(core::directoryLockName));
        return files;
    }

    UpdateRunSettings settings() const {
        UpdateRunSettings run;
        run.patchListUrl = hosts.patchListBaseUrl(1);
        run.serverNum = serverNum;
        run.quickCheck = quickCheck;
        for (int list = 1; list <= 3; ++list) run.customListUrls[list - 1] = hosts.customListUrl(list);
        run.clientDir = client;
        run.mirrorPatchListUrls = hosts.mirrorPatchListBaseUrls(1);
        // Retries wait no longer than a test may take.
        run.download.firstDelay = std::chrono::milliseconds(1);
        run.download.longestDelay = std::chrono::milliseconds(5);
        run.download.durablePieceBytes = durablePiece;
        run.download.listMaxBytes = listMaxBytes;
        run.download.streamMaxBytes = streamMaxBytes;
        run.availableBytes = availableBytes;
        run.window = window;
        return run;
    }

    // Starts a run through an owner and serves its steps until its end
    // handler has run. `started` runs on the test thread right after the
    // start; `beforeStart` with the worker before it starts.
    UpdateOutcome run(const std::function<void(platform::RunOwner&)>& started = {},
                      const std::function<void(ThreadForDownLoad&)>& beforeStart = {}) {
        // A test may call run() several times; with the flag left true from the run before, the
        // wait below would end at once and the outcome would be read too early.
        finished = false;
        auto worker = std::make_unique<ThreadForDownLoad>(mainThread, settings(), view, &store);
        // A fixed text in place of the real time lets tests compare the stored date exactly.
        worker->dateTimeText = [](std::chrono::system_clock::time_point) { return std::string("STAMP"); };
        if (beforeStart) beforeStart(*worker);
        // Taken before the worker is handed over. Moving the unique_ptr does not move the object,
        // so the reference still names the worker when its outcome is read at the end, with the
        // owner still in scope.
        const ThreadForDownLoad& ran = *worker;
        platform::RunOwner owner;
        owner.start(std::move(worker), [&] { finished = true; });
        if (started) started(owner);
        // The worker's steps for the main thread are served here, on the test thread. If `started`
        // has already cancelled the run, the flag is set and the wait ends at once.
        mainThread.serveUntil([&] { return finished; });
        EXPECT_FALSE(owner.running());
        return ran.outcome();
    }

    // The default "unknown" shows that no date was stored, so tests can tell a missing entry from
    // one holding "STAMP".
    std::string lastUpdate(int server) {
        return store.ReadString("Settings", "lastUpdate" + std::to_string(server), "unknown");
    }

    testing::FaultyHost server{testing::plainServer()};
    TempDir root;
    TempDir storeDir;
    core::IniFileSettingsStore store;
    core::ServiceHosts hosts;
    std::int32_t serverNum = 1;
    bool quickCheck = false;
    std::int64_t durablePiece = DownloadPolicy{}.durablePieceBytes;
    std::size_t listMaxBytes = DownloadPolicy{}.listMaxBytes;
    std::uint64_t streamMaxBytes = DownloadPolicy{}.streamMaxBytes;
    AvailableBytes availableBytes = platform::availableDiskBytes;
    UnpackWindow window;
    platform::PlainMainThread mainThread;
    testing::RecordingView view;
    fs::path client;
    bool finished = false;
};

using Steps = std::vector<double>;

TEST_F(UpdateRun, BringsAnEmptyDirectoryUpToDateStepByStep) {
    const std::string empty;
    const std::string block = patternBytes(2 * 65536, 7);
    const std::string game = patternBytes(5000, 3);
    publishList({entry("\\empty.txt", empty)},
                {entry("\\system\\game.exe", game), entry("\\data\\one\\two\\three\\block.bin", block)});
    publishFile("\\empty.txt", empty);
    publishFile("\\system\\game.exe", game);
    publishFile("\\data\\one\\two\\three\\block.bin", block);

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(clientFiles(), (std::set<std::string>{"empty.txt", "system/game.exe", "data/one/two/three/block.bin"}));
    EXPECT_EQ(readFile(client / "empty.txt"), empty);
    EXPECT_EQ(readFile(client / "system" / "game.exe"), game);
    EXPECT_EQ(readFile(client / "data" / "one" / "two" / "three" / "block.bin"), block);
    EXPECT_THAT(view.events,
                ElementsAre("scanning", "downloading empty.txt", "installing empty.txt", "downloading game.exe",
                            "installing game.exe", "downloading block.bin", "installing block.bin", "updated"));
    EXPECT_THAT(view.counts, ElementsAre(std::pair(0, 3), std::pair(1, 3), std::pair(2, 3), std::pair(3, 3)));
    // Five list lines give scan steps of a fifth; three files steps of a third.
    EXPECT_THAT(view.totalProgress,
                Pointwise(DoubleNear(1e-12), Steps{0, 0.2, 0.2, 0.2, 0, 1.0 / 3, 1.0 / 3, 1.0 / 3}));
    // Seven transfers (the list, three custom lists, three files), each
    // emptying the file bar when it begins and when it ends: a file's two
    // resets come after its "downloading" text and before its "installing".
    EXPECT_THAT(view.fileResetsAt, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 4, 4, 6, 6));
    EXPECT_TRUE(view.fileBarEmpty);
    EXPECT_EQ(view.lastTransfer.first, view.lastTransfer.second);
    EXPECT_EQ(view.fills, 1);
    EXPECT_EQ(view.busyLooks, std::vector<bool>{false});
    EXPECT_EQ(view.idleLooks, 1);
    EXPECT_FALSE(view.offMainThread);
    EXPECT_EQ(lastUpdate(1), "STAMP");
    EXPECT_THAT(server.requestedPaths(),
                ElementsAre(listPath, "/custom_patchlist1/list.patchl", "/custom_patchlist2/list.patchl",
                            "/custom_patchlist3/list.patchl", filePath("\\empty.txt"), filePath("\\system\\game.exe"),
                            filePath("\\data\\one\\two\\three\\block.bin")));
}

// However far the downloads may run ahead of the unpacks, the files are
// fetched, shown and settled in list order, and the run ends the same.
TEST_F(UpdateRun, EveryWindowSettlesTheFilesInListOrder) {
    std::vector<std::string> normal;
    std::vector<std::string> events;
    std::vector<std::pair<int, int>> counts{{0, 6}};
    for (int i = 0; i < 6; ++i) {
        const std::string name = "file" + std::to_string(i) + ".bin";
        // The third file has 196608 bytes and the others 1000 to 1005, so the small files behind
        // it would be quick to overtake it if the order were not kept.
        const std::string content = patternBytes(i == 2 ? 3 * 65536 : 1000 + i, i);
        normal.push_back(entry("\\" + name, content));
        publishFile("\\" + name, content);
        events.insert(events.end(), {"downloading " + name, "installing " + name});
        counts.emplace_back(i + 1, 6);
    }
    // With this line and the closing "updated" there are 14 events for six files: one at the
    // start, two a file and one at the end.
    events.insert(events.begin(), "scanning");
    events.push_back("updated");
    publishList({}, normal);
    // A settled file's count comes before the next file's "downloading" text
    // (1 status event, then 2 a file); files settled after the last download
    // come before the closing status.
    const std::vector<std::size_t> oneAhead{1, 3, 5, 7, 9, 11, 13};
    // Each number is how many events had arrived when a count was shown. With three files ahead,
    // three downloads give 1 + 3 * 2 = 7 events before the first file settles, then 9 and 11; the
    // last three settle after the final download, at 13. In the second case the byte bound of 1
    // alone holds the run to one file at a time, and the default window lets six files run ahead.
    const struct {
        UnpackWindow window;
        std::vector<std::size_t> countsAt;
    } cases[] = {{{1, 1 << 30}, oneAhead},
                 {{1024, 1}, oneAhead},
                 {{3, 1 << 30}, {1, 7, 9, 11, 13, 13, 13}},
                 {{}, {1, 13, 13, 13, 13, 13, 13}}};
    for (const auto& each : cases) {
        SCOPED_TRACE(std::to_string(each.window.files) + " files, " + std::to_string(each.window.streamBytes) +
                     " bytes");
        window = each.window;
        // The client must be empty again for each case, or the files from the case before would
        // pass the scan and nothing would be fetched.
        fs::remove_all(client);
        fs::create_directories(client);
        view.clear();
        EXPECT_EQ(run(), UpdateOutcome::Updated);
        EXPECT_EQ(view.events, events);
        EXPECT_EQ(view.counts, counts);
        EXPECT_EQ(view.countsAt, each.countsAt);
        EXPECT_EQ(clientFiles().size(), 6u);
    }
}

TEST_F(UpdateRun, CurrentClientTakesOneScanStepPerEntryAndFetchesNothing) {
    std::vector<std::string> critical, normal;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "\\f" + std::to_string(i);
        // The file's content is its list name with the backslash, the same text entry() takes the
        // digest of below, so the file counts as current; only its name on disk drops the
        // backslash.
        writeFile(client / name.substr(1), name);
        (i < 3 ? critical : normal).push_back(entry(name, name));
    }
    publishList(critical, normal);

    EXPECT_EQ(run(), UpdateOutcome::UpToDate);

    EXPECT_THAT(view.events, ElementsAre("scanning", "up to date"));
    EXPECT_TRUE(view.counts.empty());
    // The braces make one element of value 0, the emptying of the bar; resize then appends eight
    // steps of 0.1, one for each entry. There is no second 0 because no download phase follows.
    Steps steps{0};
    steps.resize(9, 0.1);  // ten list lines
    EXPECT_THAT(view.totalProgress, Pointwise(DoubleNear(1e-12), steps));
    EXPECT_EQ(view.fills, 1);
    // The patch list and the three custom lists are fetched even when no file is needed.
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(UpdateRun, QuickCheckFetchesMissingCriticalFilesOnly) {
    quickCheck = true;
    // Its content differs from the published one, yet a quick check looks only at whether a
    // critical file exists, so it must survive as it is.
    writeFile(client / "system" / "Option.ini", "player's own");
    publishList({entry("\\system\\Option.ini", "published"), entry("\\crit.txt", "c")}, {entry("\\norm.txt", "n")});
    publishFile("\\system\\Option.ini", "published");
    publishFile("\\crit.txt", "c");
    // Served although it must not be fetched: a run that wrongly asked for it would succeed and
    // show up in the set of files below.
    publishFile("\\norm.txt", "n");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(clientFiles(), (std::set<std::string>{"system/Option.ini", "crit.txt"}));
    EXPECT_EQ(readFile(client / "system" / "Option.ini"), "player's own");
    EXPECT_THAT(view.events, ElementsAre("scanning", "downloading crit.txt", "installing crit.txt", "updated"));
    EXPECT_EQ(view.busyLooks, std::vector<bool>{true});
}

// Nothing was checked, so the run must not end as up to date.
TEST_F(UpdateRun, PatchListErrorStatusEndsWithTheListError) {
    for (int status : {404, 500, 302}) {
        SCOPED_TRACE(status);
        view.clear();
        server.forgetRequests();
        if (status == 302)
            server.redirect(listPath);
        else
            server.fail(listPath, status);

        EXPECT_EQ(run(), UpdateOutcome::Failed);

        EXPECT_THAT(view.events, ElementsAre("list error", "scanning", "list error"));
        EXPECT_THAT(server.requestedPaths(), ElementsAre(listPath));
        EXPECT_EQ(view.fills, 1);
    }
}

TEST_F(UpdateRun, MissingSecondCustomListEndsTheFetchesButNotTheRun) {
    server.remove("/custom_patchlist2/list.patchl");
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    // The error is shown before the scan, but unlike a failed patch list it does not decide the
    // outcome, and the files are still updated.
    EXPECT_EQ(view.events.front(), "list error");
    EXPECT_EQ(server.timesRequested("/custom_patchlist3/list.patchl"), 0);
    EXPECT_EQ(readFile(client / "a.txt"), "a");
}

TEST_F(UpdateRun, UnreachableCustomListHostEndsWithTheGeneralError) {
    // No server listens on this port, so the transfer itself fails. That is treated differently
    // from an answer with an error status: the run stops before the scan, and "failed" is the one
    // event.
    hosts.customListHost = "127.0.0.1:" + std::to_string(testing::freePort());
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");

    EXPECT_EQ(run(), UpdateOutcome::Failed);

    EXPECT_THAT(view.events, ElementsAre("failed"));
    EXPECT_FALSE(fs::exists(client / "a.txt"));
    EXPECT_EQ(view.fills, 1);
    EXPECT_EQ(view.idleLooks, 0);
    EXPECT_EQ(lastUpdate(1), "STAMP");  // the patch list transfer had ended
}

TEST_F(UpdateRun, FaultyDeliveriesKeepTheOldFileAndEndWithTheGeneralError) {
    const std::string fresh = patternBytes(200000, 5);
    const std::string stream = bzip2(fresh);
    // One way a delivery goes wrong: `publish` sets up the server's answer for bad.bin, and
    // `listedDigest` is what the patch list says about it.
    struct Case {
        const char* name;
        std::function<void()> publish;
        std::string listedDigest;
    };
    const std::string digest = digestTextOf(fresh);
    // The lambdas hold references to the strings above, which outlive the loop. In the last case
    // the stream is right and only the listed digest has a space after it, so the comparison must
    // not trim.
    const std::vector<Case> cases = {
        {"not found", [&] { server.remove(filePath("\\bad.bin")); }, digest},
        {"redirect", [&] { server.redirect(filePath("\\bad.bin")); }, digest},
        {"connection dropped mid-body", [&] { server.dropAfter(filePath("\\bad.bin"), stream, stream.size() / 2); },
         digest},
        {"truncated stream", [&] { server.serve(filePath("\\bad.bin"), stream.substr(0, stream.size() - 10)); },
         digest},
        {"trailing garbage", [&] { server.serve(filePath("\\bad.bin"), stream + "garbage"); }, digest},
        {"two streams", [&] { server.serve(filePath("\\bad.bin"), stream + bzip2("x")); }, digest},
        {"content differs from the list", [&] { server.serve(filePath("\\bad.bin"), bzip2(fresh + "!")); }, digest},
        {"padded digest", [&] { server.serve(filePath("\\bad.bin"), stream); }, digest + " "},
    };
    // Listed after the faulty file, it shows that one failed file does not keep the later ones
    // from being fetched.
    publishFile("\\good.txt", "good");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(client);
        writeFile(client / "bad.bin", "OLD");
        view.clear();
        publishList({}, {"\\bad.bin;" + c.listedDigest, entry("\\good.txt", "good")});
        // Replaces the answer the case before set up for the same path, so the cases do not affect
        // each other.
        c.publish();

        EXPECT_EQ(run(), UpdateOutcome::Failed);

        EXPECT_EQ(readFile(client / "bad.bin"), "OLD");
        EXPECT_EQ(readFile(client / "good.txt"), "good");
        EXPECT_EQ(clientFiles(), (std::set<std::string>{"bad.bin", "good.txt"}));
        // A failed file counts as settled too, so the count still reaches 2 of 2; the failure
        // shows only in the closing status.
        EXPECT_THAT(view.counts, ElementsAre(std::pair(0, 2), std::pair(1, 2), std::pair(2, 2)));
        ASSERT_FALSE(view.events.empty());
        EXPECT_EQ(view.events.back(), "failed");
        EXPECT_EQ(view.fills, 1);
        // Every transfer ended with an empty file bar, a failed one too.
        EXPECT_TRUE(view.fileBarEmpty);
    }
}

// A mirror whose stream unpacks to another content than listed is left and
// the next one sends the file; the origin, unavailable, was left before.
TEST_F(UpdateRun, MirrorWhoseBytesFailTheCheckIsLeftForTheNext) {
    const std::string fresh = patternBytes(200000, 5);
    testing::FaultyHost lying;
    testing::FaultyHost honest;
    lying.serve(filePath("\\game.bin"), bzip2(fresh + "!"));
    honest.serve(filePath("\\game.bin"), bzip2(fresh));
    hosts.mirrorDownloadHosts = {lying.host(), honest.host()};
    writeFile(client / "game.bin", "OLD");
    publishList({}, {entry("\\game.bin", fresh)});
    server.fail(filePath("\\game.bin"), 503);

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_TRUE(readFile(client / "game.bin") == fresh);
    EXPECT_EQ(lying.requests().size(), 1u);
    EXPECT_EQ(honest.requests().size(), 1u);
}

// The bytes of the regular files below `dir`, which may change meanwhile.
std::uint64_t bytesBelow(const fs::path& dir) {
    std::uint64_t bytes = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const auto size = fs::file_size(it->path(), error);
        if (!error) bytes += size;
        error.clear();
    }
    return bytes;
}

// No download eats into the disk's reserve, and a stream that came close
// is not kept: an endless body on a disk with 8 MiB above its reserve, an
// endless body past the largest stream, a disk already at its reserve.
TEST_F(UpdateRun, DownloadsLeaveTheDiskItsReserve) {
    struct Case {
        const char* name;
        std::uint64_t spare;  // above the reserve, before the run
        std::uint64_t largestStream;
        bool endless;
    };
    const std::uint64_t mib = 1 << 20;
    const Case cases[] = {
        {"an endless body fills the disk", 8 * mib, DownloadPolicy{}.streamMaxBytes, true},
        {"an endless body past the largest stream", 1024 * mib, 4 * mib, true},
        {"a disk at its reserve", mib, DownloadPolicy{}.streamMaxBytes, false},
    };
    const std::string fresh = patternBytes(200000, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(client);
        writeFile(client / "game.bin", "OLD");
        publishList({}, {entry("\\game.bin", fresh)});
        if (c.endless)
            server.endless(filePath("\\game.bin"), patternBytes(64 << 10, 2));
        else
            publishFile("\\game.bin", fresh);
        std::atomic<std::uint64_t> lowest{~std::uint64_t{0}};
        std::atomic<std::uint64_t> most{0};
        availableBytes = [&, budget = freeSpaceReserve + c.spare + 3](const fs::path&) {
            const std::uint64_t used = bytesBelow(client);
            const std::uint64_t free = used < budget ? budget - used : 0;
            for (auto seen = lowest.load(); free < seen && !lowest.compare_exchange_weak(seen, free);) {
            }
            for (auto seen = most.load(); used > seen && !most.compare_exchange_weak(seen, used);) {
            }
            return free;
        };
        streamMaxBytes = c.largestStream;

        EXPECT_EQ(run(), UpdateOutcome::Failed);

        EXPECT_EQ(clientFiles(), std::set<std::string>{"game.bin"});
        EXPECT_EQ(readFile(client / "game.bin"), "OLD");
        EXPECT_GE(lowest.load(), freeSpaceReserve);
        // The stream stopped at the largest a stream may be or at the
        // reserve, whichever came first (checked a MiB at a time).
        EXPECT_LT(most.load(), std::min(c.largestStream, c.spare) + 2 * mib);
    }
}

// A stream is kept for a later run only when the disk keeps its reserve.
TEST_F(UpdateRun, StreamIsNotKeptOnADiskBelowItsReserve) {
    const std::string big = testing::randomBytes(600'000, 3);
    durablePiece = 64 << 10;
    publishList({}, {entry("\\big.bin", big)});
    server.stallAfter(filePath("\\big.bin"), bzip2(big), 300'000);
    const fs::path record = partialStreamPath(client, "\\big.bin").string() + std::string(core::partialRecordSuffix);
    std::atomic<bool> full{false};
    availableBytes = [&](const fs::path&) { return full ? freeSpaceReserve - 1 : std::uint64_t{1} << 40; };

    EXPECT_EQ(run([&](platform::RunOwner& owner) {
                  mainThread.serveUntil([&] { return finished || fs::exists(record); });
                  full = true;
                  owner.cancel();
              }),
              UpdateOutcome::Cancelled);

    EXPECT_EQ(clientFiles(), std::set<std::string>{});
}

// The support desk learns which file, URL and status made a run fail.
TEST_F(UpdateRun, FailuresAreLoggedWithFileUrlAndStatus) {
    // The log lies outside the client directory, so it cannot appear among the client's files.
    const fs::path log = storeDir.path() / "arvenhold.log";
    platform::logToFile(log, 1 << 20);
    publishList({}, {entry("\\gone.bin", "g"), entry("\\bad.bin", "b")});
    server.remove(filePath("\\gone.bin"));
    server.serve(filePath("\\bad.bin"), "not a bzip2 stream");

    EXPECT_EQ(run(), UpdateOutcome::Failed);
    // Logging is turned away from the file before it is read and before its directory is removed
    // with the fixture.
    platform::logToFile({}, 0);

    const std::string text = readFile(log);
    const std::string base = "http://" + hosts.downloadHost + "/patchlist_1/";
    // The logged URL keeps the backslash of the list entry, while the path the server sees has a
    // slash there; that is why filePath() is not used for this text.
    EXPECT_NE(text.find("download failed; file " + (client / "gone.bin").string() + "; url " + base +
                        "\\gone.bin.zip; HTTP status 404"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("unpack failed; file " + (client / "bad.bin").string() + "; url " + base + "\\bad.bin.zip"),
              std::string::npos)
        << text;
}

TEST_F(UpdateRun, LowerCaseDigestIsFetchedOnEveryRunAndAccepted) {
    std::string lower = digestTextOf("data");
    // tolower is undefined for negative values, so the characters are passed as unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    publishList({"\\a.txt;" + lower}, {});
    publishFile("\\a.txt", "data");

    EXPECT_EQ(run(), UpdateOutcome::Updated);
    // The file is already right on disk, but the scan compares digests with their case and fetches
    // it again; the check after unpacking ignores case and accepts it. Hence two requests for two
    // runs.
    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(readFile(client / "a.txt"), "data");
    EXPECT_EQ(server.timesRequested(filePath("\\a.txt")), 2);
}

TEST_F(UpdateRun, EntriesLeavingTheClientDirectoryTouchNothing) {
    writeFile(root.path() / "outside" / "victim.txt", "VICTIM");
    fs::create_directory_symlink(root.path() / "outside", client / "link");
    const std::vector<std::string> escaping = {"\\..\\escaped.txt",    "\\link\\victim.txt", "C:\\x.txt",
                                               "\\x.txt:stream",       "\\NUL.txt",          "/abs.txt",
                                               "\\sub\\..\\..\\up.txt"};
    std::vector<std::string> normal;
    for (const auto& path : escaping) {
        normal.push_back(path + ";" + digestTextOf("evil"));
        server.serve(filePath(path), bzip2("evil"));
    }
    normal.push_back(entry("\\good.txt", "good"));
    publishFile("\\good.txt", "good");
    publishList({}, normal);
    const auto before = filesBelow(root.path());

    EXPECT_EQ(run(), UpdateOutcome::Failed);

    auto expected = before;
    expected.insert("client/good.txt");
    expected.insert("client/" + std::string(core::directoryLockName));
    EXPECT_EQ(filesBelow(root.path()), expected);
    EXPECT_EQ(readFile(root.path() / "outside" / "victim.txt"), "VICTIM");
    EXPECT_EQ(server.requestedPaths().back(), filePath("\\good.txt"));
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(view.counts.back(), std::pair(8, 8));
    EXPECT_EQ(view.events.back(), "failed");
}

TEST_F(UpdateRun, UnreadableListedFileEndsTheRunWithTheGeneralError) {
    writeFile(client / "locked.txt", "x");
    fs::permissions(client / "locked.txt", fs::perms::none);
    // The listed digest is that of "y" while the file holds "x", but the scan cannot get as far as
    // comparing: reading the file fails.
    publishList({entry("\\locked.txt", "y"), entry("\\next.txt", "n")}, {});
    publishFile("\\next.txt", "n");
    // Root may read files whatever their permissions. The temporary object tries whether that
    // right can be dropped here; if not, the failure under test cannot be brought about.
    if (::geteuid() == 0 && !testing::WithoutReadOverride().active()) GTEST_SKIP() << "root reads any file";

    // Stays in scope for the whole run, so the right to read any file is gone while the scan looks
    // at the file.
    testing::WithoutReadOverride noOverride;
    EXPECT_EQ(run(), UpdateOutcome::Failed);

    // A read error ends the scan, so the missing next.txt is not fetched, unlike after a failed
    // download, where the run goes on with the next file.
    EXPECT_THAT(view.events, ElementsAre("scanning", "failed"));
    EXPECT_FALSE(fs::exists(client / "next.txt"));
}

TEST_F(UpdateRun, CancelEndsAStalledTransferPromptly) {
    const std::string big = patternBytes(8 << 20, 9);
    const std::string stream = bzip2(big);
    writeFile(client / "big.bin", "OLD");
    publishList({"\\big.bin;" + digestTextOf(big), entry("\\next.txt", "n")}, {});
    // The server sends a quarter of the stream and then goes silent, so the transfer can end early
    // only through the cancel.
    server.stallAfter(filePath("\\big.bin"), stream, stream.size() / 4);
    publishFile("\\next.txt", "n");
    std::chrono::steady_clock::duration cancelTook{};

    const auto outcome = run([&](platform::RunOwner& owner) {
        // Wait until the big file's body has begun to arrive.
        mainThread.serveUntil([&] {
            // Also stops waiting when the run has ended by itself; otherwise a run that fails
            // early would leave the test waiting for a download that never comes. The assertion
            // after the wait then reports it.
            return finished ||
                   (!view.events.empty() && view.events.back() == "downloading big.bin" && view.lastTransfer.first > 0);
        });
        ASSERT_FALSE(finished);
        const auto start = std::chrono::steady_clock::now();
        owner.cancel();
        cancelTook = std::chrono::steady_clock::now() - start;
        // The end handler has run by the time cancel() returns, so a caller need not serve the
        // main thread any further.
        EXPECT_TRUE(finished);
    });

    EXPECT_EQ(outcome, UpdateOutcome::Cancelled);
    EXPECT_LT(cancelTook, std::chrono::seconds(10));
    EXPECT_EQ(readFile(client / "big.bin"), "OLD");
    EXPECT_EQ(clientFiles(), std::set<std::string>{"big.bin"});
    // Needed before the next check, which steps back two events from the end.
    ASSERT_GE(view.events.size(), 2u);
    EXPECT_THAT(std::vector<std::string>(view.events.end() - 2, view.events.end()),
                ElementsAre("download stopped", "cancelled"));
    EXPECT_EQ(server.timesRequested(filePath("\\next.txt")), 0);
    EXPECT_EQ(view.fills, 1);
}

// A cancel at any moment of a run ends it as cancelled, fetches nothing
// after that moment and leaves no download behind.
TEST_F(UpdateRun, CancelAtAnyMomentEndsTheRunCancelled) {
    publishList({}, {entry("\\a.txt", "a"), entry("\\b.txt", "b")});
    publishFile("\\a.txt", "a");
    publishFile("\\b.txt", "b");
    // The tail of the events and the files expected after a cancel at one point of the run.
    struct Moment {
        const char* event;  // cancelled when this event arrives; empty: before the start
        std::vector<std::string> lastEvents;
        std::set<std::string> files;
    };
    // Cancelled before its start, a run shows "failed" although its outcome is Cancelled. In the
    // last case the download of a.txt is already over, yet the file must not appear in the client
    // directory.
    const std::vector<Moment> moments = {
        {"", {"failed"}, {}},
        {"scanning", {"scanning", "cancelled"}, {}},
        {"downloading a.txt", {"download stopped", "cancelled"}, {}},
        {"installing a.txt", {"download stopped", "cancelled"}, {}},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.event);
        fs::remove_all(client);
        fs::create_directories(client);
        view.clear();
        ThreadForDownLoad* worker = nullptr;
        view.onEvent = [&](const std::string& event) {
            // Terminate() is called from inside the view's own event, while the run is still
            // reporting, so it takes effect at exactly the named moment.
            if (event == moment.event) worker->Terminate();
        };

        const auto outcome = run({}, [&](ThreadForDownLoad& made) {
            worker = &made;
            if (*moment.event == '\0') made.Terminate();
        });

        EXPECT_EQ(outcome, UpdateOutcome::Cancelled);
        ASSERT_GE(view.events.size(), moment.lastEvents.size());
        EXPECT_EQ(std::vector<std::string>(view.events.end() - static_cast<long>(moment.lastEvents.size()),
                                           view.events.end()),
                  moment.lastEvents);
        EXPECT_EQ(clientFiles(), moment.files);
        EXPECT_EQ(view.fills, 1);
    }
    // The handler refers to the loop's variables, which are gone, while the view lives on until
    // the fixture ends.
    view.onEvent = {};
}

TEST_F(UpdateRun, LastUpdateIsStoredForServersOneToFourOnly) {
    serverNum = 7;  // the URL stays that of server 1
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    // Server 1 is in the list because its URL was the one used: the date goes by serverNum, not by
    // the URL, and 7 is out of range.
    for (int n : {1, 2, 3, 4, 7}) EXPECT_EQ(lastUpdate(n), "unknown") << n;
}

TEST_F(UpdateRun, RunWritesIntoItsOwnDirectoryWhateverTheCurrentDirectory) {
    TempDir elsewhere;
    const fs::path previous = fs::current_path();
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");
    // Changes the directory after the run has begun, so a path resolved against the current
    // directory later on would land in `elsewhere`.
    view.onBusyLook = [&] { fs::current_path(elsewhere.path()); };

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    // The current directory belongs to the whole process, so it is put back before the checks and
    // before `elsewhere` is removed. The expectation above does not end the test when it fails, so
    // this line is still reached.
    fs::current_path(previous);
    EXPECT_EQ(readFile(client / "a.txt"), "a");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// Endless answers: the fetch ends at the list's size bound with the list
// error, and no later request is made.
TEST_F(UpdateRun, EndlessListEndsAtItsBoundWithTheListError) {
    // A bound of 1 MiB instead of 64: the worker, at the lowest priority,
    // would take minutes for the real one on a machine busy with other tests.
    listMaxBytes = std::size_t{1} << 20;
    // Made of whole, well-formed lines, so that nothing but the size bound can end the fetch.
    std::string piece;
    while (piece.size() < 65536) piece += "\\a.txt;" + digestTextOf("a") + "\r\n";
    for (const std::string& path : {listPath, std::string("/custom_patchlist1/list.patchl")}) {
        SCOPED_TRACE(path);
        view.clear();
        server.forgetRequests();
        // The second round needs a proper patch list again, because the first one made that path
        // endless.
        publishList({entry("\\a.txt", "a")}, {});
        server.endless(path, piece);

        // The outcome is not checked, since the two lists differ in what their failure means for
        // the run; what they share is that the error comes first and the second custom list is not
        // requested.
        run();

        ASSERT_FALSE(view.events.empty());
        EXPECT_EQ(view.events.front(), "list error") << ::testing::PrintToString(view.events);
        EXPECT_EQ(server.timesRequested("/custom_patchlist2/list.patchl"), 0);
    }
}

TEST_F(UpdateRun, EntriesWithAnEmptyPathAreSkippedWithoutFailingTheRun) {
    // An empty line, a line without a semicolon and one that starts with it have no usable path.
    // They are passed over and the run still ends as updated, whereas a path leading out of the
    // client directory makes it fail.
    publishList({entry("\\a.txt", "a"), "", "no separator"}, {";" + digestTextOf("b")});
    publishFile("\\a.txt", "a");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(readFile(client / "a.txt"), "a");
    EXPECT_EQ(view.events.back(), "updated");
}

// Downloads go to a run temporary of our own: a client file named like the
// stream ("<target>.zip"), and one that is a hard link to a file outside,
// are neither written nor removed.
TEST_F(UpdateRun, DownloadsNeverTouchAClientFileNamedLikeTheStream) {
    writeFile(client / "data" / "pack", "old pack");
    writeFile(client / "data" / "pack.zip", "the client's own file");
    writeFile(root.path() / "outside" / "victim", "VICTIM");
    writeFile(client / "linked", "old linked");
    // Both names share one file, so writing into linked.zip would change the victim outside
    // without touching its path; the check on its content below would show it.
    fs::create_hard_link(root.path() / "outside" / "victim", client / "linked.zip");
    publishList({}, {entry("\\data\\pack", "new pack"), entry("\\linked", "new linked")});
    publishFile("\\data\\pack", "new pack");
    publishFile("\\linked", "new linked");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(readFile(client / "data" / "pack"), "new pack");
    EXPECT_EQ(readFile(client / "data" / "pack.zip"), "the client's own file");
    EXPECT_EQ(readFile(client / "linked"), "new linked");
    EXPECT_EQ(readFile(root.path() / "outside" / "victim"), "VICTIM");
    EXPECT_EQ(clientFiles(), (std::set<std::string>{"data/pack", "data/pack.zip", "linked", "linked.zip"}));
}

// A run holds its client directory's lock: a second updater says so and
// fails without a request; under the lock a run removes what crashed runs
// left, and only that.
TEST_F(UpdateRun, SecondUpdaterOfTheSameDirectoryEndsWithAnError) {
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");
    {
        // The lock is held by this same process, so it must also keep out a second holder within
        // one process. It is released at the end of the block, before the second run.
        platform::DirectoryLock held(client / core::directoryLockName);
        EXPECT_EQ(run(), UpdateOutcome::Failed);
        EXPECT_THAT(view.events, ElementsAre("directory busy"));
        EXPECT_TRUE(server.requests().empty());
        EXPECT_FALSE(fs::exists(client / "a.txt"));
    }
    view.clear();
    EXPECT_EQ(run(), UpdateOutcome::Updated) << "the lock is free again";
}

TEST_F(UpdateRun, OrphanedTemporariesOfEarlierRunsAreRemoved) {
    const std::string identity = platform::DirectoryLock(client / core::directoryLockName).identity();
    const std::string orphan = platform::unusedSiblingTemporaryName("x", identity).string();
    writeFile(client / orphan, "half a download");
    writeFile(client / "deep" / "er" / (orphan + "7"), "half an unpack");
    writeFile(client / "deep" / "kept.txt", "a client file");
    writeFile(root.path() / "outside" / orphan, "not below the client directory");
    fs::create_directory_symlink(root.path() / "outside", client / "link");
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(clientFiles(), (std::set<std::string>{"a.txt", "deep/kept.txt"}));
    EXPECT_EQ(readFile(root.path() / "outside" / orphan), "not below the client directory");
}

// A run names its temporaries with its folder's lock identity and removes
// only such leftovers: never those of a run on a nested client folder (here
// one that is unpacking: it holds its lock), nor, run on the nested folder,
// those of the folder around it.
TEST_F(UpdateRun, ASweepRemovesOnlyItsOwnFoldersTemporaries) {
    const fs::path nested = client / "f0";
    const std::string outer = platform::DirectoryLock(client / core::directoryLockName).identity();
    auto temporaryIn = [](const fs::path& dir, const std::string& owner, const std::string& content) {
        const fs::path file = platform::unusedSiblingTemporaryName(dir / "x", owner);
        writeFile(file, content);
        return file;
    };
    const fs::path outerOrphan = temporaryIn(client / "deep", outer, "half an unpack");
    const fs::path outerBelowNested = temporaryIn(nested / "data", outer, "the outer folder's, below the nested");
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");
    fs::path nestedOwn;
    {
        platform::DirectoryLock nestedRun(nested / core::directoryLockName);
        EXPECT_NE(nestedRun.identity(), outer);
        nestedOwn = temporaryIn(nested / "data", nestedRun.identity(), "the nested run's unpack");

        EXPECT_EQ(run(), UpdateOutcome::Updated);

        EXPECT_FALSE(fs::exists(outerOrphan));
        EXPECT_FALSE(fs::exists(outerBelowNested));
        EXPECT_EQ(readFile(nestedOwn), "the nested run's unpack");
    }
    const fs::path outerAgain = temporaryIn(nested / "data", outer, "the outer folder's again");
    client = nested;
    view.clear();

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_FALSE(fs::exists(nestedOwn)) << "the nested folder's own leftover";
    EXPECT_EQ(readFile(outerAgain), "the outer folder's again");
}

// A cancelled run leaves the stream it was fetching with the record of its
// durable pieces; the next run continues it from there, guarded by the
// stream's validator, or without one when the host gives none: the content
// is checked, so kept bytes that no longer fit cost one whole fetch.
TEST_F(UpdateRun, CancelledRunLeavesItsStreamForTheNextRun) {
    struct Case {
        const char* name;
        std::string etag;
        bool streamChanged;
    };
    const Case cases[] = {
        {"with an ETag", "\"1\"", false},
        {"without a validator", "", false},
        {"without a validator, the stream recompressed meanwhile", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(client);
        fs::create_directories(client);
        view.clear();
        testing::FaultyHost host;
        hosts.downloadHost = host.host();
        hosts.customListHost = host.host();
        durablePiece = 64 << 10;
        const std::string big = testing::randomBytes(600'000, 3);
        const std::string path = filePath("\\big.bin");
        host.serve(listPath, patchList({"\\big.bin;" + digestTextOf(big)}, {}));
        for (int i = 1; i <= 3; ++i) host.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "custom");
        host.serve(path, bzip2(big), c.etag);
        // A record is written once a piece has come since the last one, so each
        // record may lie up to one received block past a piece boundary: the
        // stall leaves room for four pieces however the body arrives.
        host.queue(path, testing::stallAfter(400'000));
        const fs::path stream = partialStreamPath(client, "\\big.bin");
        const fs::path record = stream.string() + std::string(core::partialRecordSuffix);
        auto durable = [&] {
            const auto kept = fs::exists(record) ? parseRecord(readFile(record)) : std::nullopt;
            return kept ? kept->bytes : 0;
        };

        EXPECT_EQ(run([&](platform::RunOwner& owner) {
                      mainThread.serveUntil([&] { return finished || durable() >= 4 * durablePiece; });
                      owner.cancel();
                  }),
                  UpdateOutcome::Cancelled);

        const std::int64_t kept = durable();
        EXPECT_GE(kept, 4 * durablePiece);
        EXPECT_LE(kept, 400'000);
        EXPECT_EQ(clientFiles(), (std::set<std::string>{stream.filename().string(), record.filename().string()}));
        // The same content in blocks of 100 kB: other bytes after the kept
        // ones, which nothing but the check can tell.
        if (c.streamChanged) host.serve(path, bzip2(big, 1), c.etag);
        view.clear();

        EXPECT_EQ(run(), UpdateOutcome::Updated);

        EXPECT_TRUE(readFile(client / "big.bin") == big);
        EXPECT_EQ(clientFiles(), std::set<std::string>{"big.bin"});
        std::vector<std::string> ranges;
        for (const auto& request : host.requests())
            if (request.path == path) ranges.push_back(request.range + "|" + request.ifRange);
        const std::string resumed = "bytes=" + std::to_string(kept) + "-|" + c.etag;
        EXPECT_EQ(ranges, (c.streamChanged ? std::vector<std::string>{"|", resumed, "|"}
                                           : std::vector<std::string>{"|", resumed}));
        EXPECT_THAT(view.events, ElementsAre("scanning", "downloading big.bin", "installing big.bin", "updated"));
    }
}

}  // namespace
}  // namespace arvenhold::update
