#include "update/ThreadManager.h"

#include "platform/DirectoryLock.h"
#include "update/RunTemporary.h"

#include "app/IniFileSettingsStore.h"
#include "app/LauncherState.h"
#include "platform/PlainMainThread.h"
#include "tests/update/Bzip2.h"
#include "tests/update/DigestOf.h"
#include "tests/update/Loopback.h"
#include "tests/update/PatchServer.h"
#include "tests/update/RecordingView.h"
#include "tests/common/TempDir.h"
#include "tests/update/WithoutReadOverride.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>

namespace arvenhold::update {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;
using testing::bzip2;
using testing::digestTextOf;
using testing::filesBelow;
using testing::patternBytes;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const char* const generalError = "Error, please try late again";
const char* const listError = "An error occurred, try again later.";
const char* const scanText = "Scan of files, please wait";

std::string entry(const std::string& relative, const std::string& content) {
    return relative + ";" + digestTextOf(content);
}

// The request path of a file of server 1, as the client sends it.
std::string filePath(const std::string& relative) {
    std::string path = "/patchlist_1/" + relative + ".zip";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

const std::string listPath = "/patchlist_1//patchlist.patchl";

std::string patchList(const std::vector<std::string>& critical, const std::vector<std::string>& normal) {
    std::string text = "PATCHLIST_\r\n";
    for (const auto& line : critical) text += line + "\r\n";
    text += "[NORMAL]\r\n";
    for (const auto& line : normal) text += line + "\r\n";
    return text;
}

class UpdateRun : public ::testing::Test {
protected:
    UpdateRun() : store(storeDir.path() / "settings.ini"), view(mainThread) {
        client = root.path() / "client";
        fs::create_directories(client);
        state.RegistreU = &store;
        state.hosts.downloadHost = server.host();
        state.hosts.customListHost = server.host();
        state.language = 1;
        state.serverNum = 1;
        state.criticalCheck = false;
        state.canUpdate = true;
        state.setURL(state.hosts.patchListBaseUrl(1));
        for (int i = 1; i <= 3; ++i) server.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "custom");
    }

    void publishList(const std::vector<std::string>& critical, const std::vector<std::string>& normal) {
        server.serve(listPath, patchList(critical, normal));
    }
    void publishFile(const std::string& relative, const std::string& content) {
        server.serve(filePath(relative), bzip2(content));
    }

    // Starts a run in the client directory and serves its steps until it has
    // ended. `started` runs on the test thread right after the start.
    UpdateOutcome run(const std::function<void(ThreadForDownLoad*)>& started = {},
                      const std::function<void()>& beforeStart = {}) {
        const fs::path previous = fs::current_path();
        fs::current_path(client);
        finished = false;
        UpdateOutcome outcome = UpdateOutcome::Failed;
        auto* worker = new ThreadForDownLoad(mainThread, state, view);
        worker->onRunEnded = [&](UpdateOutcome ended) {
            finished = true;
            outcome = ended;
        };
        worker->dateTimeText = [](std::chrono::system_clock::time_point) { return std::string("STAMP"); };
        if (beforeStart) {
            testing::WithoutReadOverride noOverride;
            worker->Start();
        } else {
            worker->Start();
        }
        if (started) started(worker);
        mainThread.serveUntil([&] { return finished; });
        fs::current_path(previous);
        return outcome;
    }

    // The client's files, without the lock file that every run leaves.
    std::set<std::string> clientFiles() {
        auto files = filesBelow(client);
        files.erase(std::string(directoryLockName));
        return files;
    }

    std::string lastUpdate(int server) { return store.ReadString("Settings", "lastUpdate" + std::to_string(server), "unknown"); }

    testing::PatchServer server;
    TempDir root;
    TempDir storeDir;
    app::IniFileSettingsStore store;
    app::LauncherState state;
    platform::PlainMainThread mainThread;
    testing::RecordingView view;
    fs::path client;
    bool finished = false;
};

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
    EXPECT_THAT(view.statuses,
                ElementsAre(scanText, "Download : empty.txt", "Updating : empty.txt", "Download : game.exe",
                            "Updating : game.exe", "Download : block.bin", "Updating : block.bin",
                            "Updating : block.bin", "All files were successfully updated!"));
    EXPECT_THAT(view.counts, ElementsAre("0 | 3", "1 | 3", "2 | 3", "3 | 3"));
    // Five list lines give scan steps of 79.6; three files steps of 398 / 3.
    EXPECT_THAT(view.totalWidths, Pointwise(FloatNear(0.01f), std::vector<float>{0, 79.6f, 159.2f, 238.8f, 0, 132.67f,
                                                                                 265.33f, 398, 398}));
    EXPECT_EQ(view.fileWidth, 398);
    EXPECT_EQ(view.busyLooks, std::vector<bool>{false});
    EXPECT_GE(view.idleLooks, 1);
    EXPECT_FALSE(view.offMainThread);
    EXPECT_TRUE(state.canUpdate);
    EXPECT_EQ(state.messageId, app::statusAllFilesUpdated);
    EXPECT_EQ(lastUpdate(1), "STAMP");
    EXPECT_THAT(server.requests(),
                ElementsAre(listPath, "/custom_patchlist1/list.patchl", "/custom_patchlist2/list.patchl",
                            "/custom_patchlist3/list.patchl", filePath("\\empty.txt"), filePath("\\system\\game.exe"),
                            filePath("\\data\\one\\two\\three\\block.bin")));
}

TEST_F(UpdateRun, CurrentClientTakesOneScanStepPerEntryAndFetchesNothing) {
    std::vector<std::string> critical, normal;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "\\f" + std::to_string(i);
        writeFile(client / name.substr(1), name);
        (i < 3 ? critical : normal).push_back(entry(name, name));
    }
    publishList(critical, normal);

    EXPECT_EQ(run(), UpdateOutcome::UpToDate);

    EXPECT_THAT(view.statuses, ElementsAre(scanText, scanText, "Your patch is up to date."));
    EXPECT_TRUE(view.counts.empty());
    std::vector<float> widths{0};
    for (int i = 1; i <= 8; ++i) widths.push_back(39.8f * i);
    widths.push_back(398);
    EXPECT_THAT(view.totalWidths, Pointwise(FloatNear(0.01f), widths));
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(UpdateRun, QuickCheckInRussianFetchesMissingCriticalFilesOnly) {
    state.language = 0;
    state.criticalCheck = true;
    writeFile(client / "system" / "Option.ini", "player's own");
    publishList({entry("\\system\\Option.ini", "published"), entry("\\crit.txt", "c")}, {entry("\\norm.txt", "n")});
    publishFile("\\system\\Option.ini", "published");
    publishFile("\\crit.txt", "c");
    publishFile("\\norm.txt", "n");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(clientFiles(), (std::set<std::string>{"system/Option.ini", "crit.txt"}));
    EXPECT_EQ(readFile(client / "system" / "Option.ini"), "player's own");
    EXPECT_THAT(view.statuses, ElementsAre("Идет проверка файлов, пожалуйста подождите!", "Скачиваю : crit.txt",
                                           "Обновляю : crit.txt", "Обновляю : crit.txt",
                                           "All files were successfully updated!"));
    EXPECT_EQ(view.busyLooks, std::vector<bool>{true});
}

// Nothing was checked, so the run must not end as up to date.
TEST_F(UpdateRun, PatchListErrorStatusEndsWithTheListError) {
    for (int status : {404, 500, 302}) {
        SCOPED_TRACE(status);
        view.clear();
        server.forgetRequests();
        if (status == 302) server.redirect(listPath);
        else server.fail(listPath, status);

        EXPECT_EQ(run(), UpdateOutcome::Failed);

        EXPECT_THAT(view.statuses, ElementsAre(listError, scanText, listError));
        EXPECT_THAT(server.requests(), ElementsAre(listPath));
        EXPECT_EQ(view.totalWidths.back(), 398);
    }
}

// Endless answers: the fetch ends at the list's size bound with the list
// error, and no later request is made.
TEST_F(UpdateRun, EndlessListEndsAtItsBoundWithTheListError) {
    std::string piece;
    while (piece.size() < 65536) piece += "\\a.txt;" + digestTextOf("a") + "\r\n";
    for (const std::string& path : {listPath, std::string("/custom_patchlist1/list.patchl")}) {
        SCOPED_TRACE(path);
        view.clear();
        server.forgetRequests();
        publishList({entry("\\a.txt", "a")}, {});
        server.endless(path, piece);

        run();

        ASSERT_FALSE(view.statuses.empty());
        EXPECT_EQ(view.statuses.front(), listError) << ::testing::PrintToString(view.statuses);
        EXPECT_EQ(server.timesRequested("/custom_patchlist2/list.patchl"), 0);
    }
}

TEST_F(UpdateRun, EntriesWithAnEmptyPathAreSkippedWithoutFailingTheRun) {
    publishList({entry("\\a.txt", "a"), "", "no separator"}, {";" + digestTextOf("b")});
    publishFile("\\a.txt", "a");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(readFile(client / "a.txt"), "a");
    EXPECT_EQ(view.statuses.back(), "All files were successfully updated!");
}

TEST_F(UpdateRun, MissingSecondCustomListEndsTheFetchesButNotTheRun) {
    server.remove("/custom_patchlist2/list.patchl");
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(view.statuses.front(), listError);
    EXPECT_EQ(server.timesRequested("/custom_patchlist3/list.patchl"), 0);
    EXPECT_EQ(readFile(client / "a.txt"), "a");
}

TEST_F(UpdateRun, UnreachableCustomListHostEndsWithTheGeneralError) {
    state.hosts.customListHost = "127.0.0.1:" + std::to_string(testing::freePort());
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");

    EXPECT_EQ(run(), UpdateOutcome::Failed);

    EXPECT_THAT(view.statuses, ElementsAre(generalError));
    EXPECT_FALSE(fs::exists(client / "a.txt"));
    EXPECT_EQ(view.totalWidths.back(), 398);
    EXPECT_EQ(view.fileWidth, 398);
    EXPECT_TRUE(state.canUpdate);
    EXPECT_EQ(lastUpdate(1), "STAMP");  // the patch list transfer had ended
}

TEST_F(UpdateRun, FaultyDeliveriesKeepTheOldFileAndEndWithTheGeneralError) {
    const std::string fresh = patternBytes(200000, 5);
    const std::string stream = bzip2(fresh);
    struct Case {
        const char* name;
        std::function<void()> publish;
        std::string listedDigest;
    };
    const std::string digest = digestTextOf(fresh);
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
    publishFile("\\good.txt", "good");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(client);
        writeFile(client / "bad.bin", "OLD");
        view.clear();
        publishList({}, {"\\bad.bin;" + c.listedDigest, entry("\\good.txt", "good")});
        c.publish();

        EXPECT_EQ(run(), UpdateOutcome::Failed);

        EXPECT_EQ(readFile(client / "bad.bin"), "OLD");
        EXPECT_EQ(readFile(client / "good.txt"), "good");
        EXPECT_EQ(clientFiles(), (std::set<std::string>{"bad.bin", "good.txt"}));
        EXPECT_THAT(view.counts, ElementsAre("0 | 2", "1 | 2", "2 | 2"));
        ASSERT_FALSE(view.statuses.empty());
        EXPECT_EQ(view.statuses.back(), generalError);
        EXPECT_EQ(view.totalWidths.back(), 398);
    }
}

TEST_F(UpdateRun, LowerCaseDigestIsFetchedOnEveryRunAndAccepted) {
    std::string lower = digestTextOf("data");
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    publishList({"\\a.txt;" + lower}, {});
    publishFile("\\a.txt", "data");

    EXPECT_EQ(run(), UpdateOutcome::Updated);
    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(readFile(client / "a.txt"), "data");
    EXPECT_EQ(server.timesRequested(filePath("\\a.txt")), 2);
}

TEST_F(UpdateRun, EntriesLeavingTheClientDirectoryTouchNothing) {
    writeFile(root.path() / "outside" / "victim.txt", "VICTIM");
    fs::create_directory_symlink(root.path() / "outside", client / "link");
    const std::vector<std::string> escaping = {"\\..\\escaped.txt", "\\link\\victim.txt", "C:\\x.txt",
                                               "\\x.txt:stream",    "\\NUL.txt",          "/abs.txt",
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
    expected.insert("client/" + std::string(directoryLockName));
    EXPECT_EQ(filesBelow(root.path()), expected);
    EXPECT_EQ(readFile(root.path() / "outside" / "victim.txt"), "VICTIM");
    EXPECT_EQ(server.requests().back(), filePath("\\good.txt"));
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(view.counts.back(), "8 | 8");
    EXPECT_EQ(view.statuses.back(), generalError);
}

TEST_F(UpdateRun, UnreadableListedFileEndsTheRunWithTheGeneralError) {
    writeFile(client / "locked.txt", "x");
    fs::permissions(client / "locked.txt", fs::perms::none);
    publishList({entry("\\locked.txt", "y"), entry("\\next.txt", "n")}, {});
    publishFile("\\next.txt", "n");
    if (::geteuid() == 0 && !testing::WithoutReadOverride().active()) GTEST_SKIP() << "root reads any file";

    EXPECT_EQ(run({}, [] {}), UpdateOutcome::Failed);

    EXPECT_THAT(view.statuses, ElementsAre(scanText, generalError));
    EXPECT_FALSE(fs::exists(client / "next.txt"));
}

TEST_F(UpdateRun, CancelEndsAStalledTransferPromptly) {
    const std::string big = patternBytes(8 << 20, 9);
    const std::string stream = bzip2(big);
    writeFile(client / "big.bin", "OLD");
    publishList({"\\big.bin;" + digestTextOf(big), entry("\\next.txt", "n")}, {});
    server.stallAfter(filePath("\\big.bin"), stream, stream.size() / 4);
    publishFile("\\next.txt", "n");
    std::chrono::steady_clock::duration cancelTook{};

    const auto outcome = run([&](ThreadForDownLoad* worker) {
        // Wait until the big file's body has begun to arrive.
        mainThread.serveUntil([&] {
            return finished || (!view.statuses.empty() && view.statuses.back() == "Download : big.bin" &&
                                view.fileWidth > 0);
        });
        ASSERT_FALSE(finished);
        const auto start = std::chrono::steady_clock::now();
        cancelUpdateRun(worker);
        cancelTook = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(finished);
    });

    EXPECT_EQ(outcome, UpdateOutcome::Cancelled);
    EXPECT_LT(cancelTook, std::chrono::seconds(10));
    EXPECT_EQ(readFile(client / "big.bin"), "OLD");
    EXPECT_EQ(clientFiles(), std::set<std::string>{"big.bin"});
    ASSERT_GE(view.statuses.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(view.statuses.end() - 3, view.statuses.end()),
                ElementsAre("Cancel", "Cancel", "You canceled Updates."));
    EXPECT_EQ(server.timesRequested(filePath("\\next.txt")), 0);
    EXPECT_TRUE(state.canUpdate);
}

TEST_F(UpdateRun, LastUpdateIsStoredForServersOneToFourOnly) {
    state.serverNum = 7;  // the URL stays that of server 1
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    for (int n : {1, 2, 3, 4, 7}) EXPECT_EQ(lastUpdate(n), "unknown") << n;
}

TEST_F(UpdateRun, RunKeepsTheServerAndDirectoryItStartedWith) {
    TempDir elsewhere;
    publishList({entry("\\a.txt", "a")}, {});
    publishFile("\\a.txt", "a");
    view.onBusyLook = [&] {
        fs::current_path(elsewhere.path());
        state.setURL("http://127.0.0.1:" + std::to_string(testing::freePort()) + "/");
        state.serverNum = 2;
    };

    EXPECT_EQ(run(), UpdateOutcome::Updated);

    EXPECT_EQ(readFile(client / "a.txt"), "a");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_EQ(lastUpdate(1), "STAMP");
    EXPECT_EQ(lastUpdate(2), "unknown");
}

// Downloads go to a run temporary of our own: a client file named like the
// stream ("<target>.zip"), and one that is a hard link to a file outside,
// are neither written nor removed.
TEST_F(UpdateRun, DownloadsNeverTouchAClientFileNamedLikeTheStream) {
    writeFile(client / "data" / "pack", "old pack");
    writeFile(client / "data" / "pack.zip", "the client's own file");
    writeFile(root.path() / "outside" / "victim", "VICTIM");
    writeFile(client / "linked", "old linked");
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
        platform::DirectoryLock held(client / directoryLockName);
        EXPECT_EQ(run(), UpdateOutcome::Failed);
        EXPECT_THAT(view.statuses, ElementsAre("Another update of this folder is under way."));
        EXPECT_TRUE(server.requests().empty());
        EXPECT_FALSE(fs::exists(client / "a.txt"));
        EXPECT_TRUE(state.canUpdate);
    }
    EXPECT_EQ(run(), UpdateOutcome::Updated) << "the lock is free again";
}

TEST_F(UpdateRun, OrphanedTemporariesOfEarlierRunsAreRemoved) {
    const std::string orphan = std::string(runTemporaryPrefix) + "4242-0";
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

}  // namespace
}  // namespace arvenhold::update
