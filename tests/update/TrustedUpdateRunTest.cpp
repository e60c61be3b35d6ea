// An update run of a launcher that trusts a root key, as the window and the
// headless patcher drive it: the patch list and the streams come by hash as
// the signed release manifest lists them, and every refusal ends the run
// without installing anything, with the event the status line shows.
#include "update/ThreadManager.h"

#include "core/ServiceHosts.h"
#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "tests/common/TempDir.h"
#include "tests/core/ManifestFixture.h"
#include "tests/update/Bzip2.h"
#include "tests/update/DigestOf.h"
#include "tests/update/PatchServer.h"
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

class TrustedUpdateRun : public ::testing::Test {
protected:
    TrustedUpdateRun() : view(mainThread) {
        client = root.path() / "client";
        fs::create_directories(client);
        writeFile(client / "system" / "game.exe", "old game");
        publisher.makeFirstRoot(rootKey);
        server.serve("/" + core::rootDocumentPath(1), publisher.roots[1]);
        for (int i = 1; i <= 3; ++i) server.serve("/custom_patchlist" + std::to_string(i) + "/list.patchl", "");
        files[listFile] = "PATCHLIST_\r\n[NORMAL]\r\n\\system\\game.exe;" + digestTextOf(game) + "\r\n";
        files[streamFile] = bzip2(game);
    }

    // Lists `files` in a manifest that runs from an hour ago to `expires`
    // and serves each file by its hash.
    core::ReleaseManifest manifest(std::int64_t expires) {
        core::ReleaseManifest listed;
        listed.origin = server.host();
        listed.rootVersion = 1;
        listed.sequence = ++sequence;
        listed.issued = std::time(nullptr) - 3600;
        listed.expires = expires;
        for (const auto& [path, content] : files) {
            server.serve("/" + core::byHashPath(core::sha256Hex(content)), content);
            listed.files.push_back({path, content.size(), core::sha256Hex(content)});
        }
        return listed;
    }
    void publish(const core::ReleaseManifest& listed, const TestKey& key) {
        const std::string text = core::serializeManifest(listed);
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
        hosts.downloadHost = server.host();
        hosts.customListHost = server.host();
        settings.patchListUrl = hosts.patchListBaseUrl(1);
        for (int list = 1; list <= 3; ++list) settings.customListUrls[list - 1] = hosts.customListUrl(list);
        settings.clientDir = client;
        settings.trust = core::TrustSettings{rootKey.key, server.host(), state.path(), std::time(nullptr)};
        bool finished = false;
        auto worker = std::make_unique<ThreadForDownLoad>(mainThread, settings, view, nullptr);
        const ThreadForDownLoad& ran = *worker;
        platform::RunOwner owner;
        owner.start(std::move(worker), [&] { finished = true; });
        mainThread.serveUntil([&] { return finished; });
        return ran.outcome();
    }

    // Incompressible, so that the stream of any shorter file is smaller than
    // the listed one and only the SHA-256 can refuse it.
    const std::string game = patternBytes(20000, 5);
    testing::PatchServer server;
    TempDir root;
    TempDir state;
    TestKey rootKey;
    TestPublisher publisher;
    std::map<std::string, std::string> files;
    std::uint64_t sequence = 0;
    platform::PlainMainThread mainThread;
    testing::RecordingView view;
    fs::path client;
};

TEST_F(TrustedUpdateRun, InstallsWhatTheManifestListsFetchingOnlyByHash) {
    publish();
    EXPECT_EQ(run(), UpdateOutcome::Updated);
    EXPECT_EQ(readFile(client / "system" / "game.exe"), game);
    EXPECT_EQ(view.events.back(), "updated");
    for (const std::string& path : server.requests()) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.attack();
        view.events.clear();
        EXPECT_EQ(run(), UpdateOutcome::Failed);
        EXPECT_EQ(readFile(client / "system" / "game.exe"), "old game");
        ASSERT_FALSE(view.events.empty());
        EXPECT_EQ(view.events.back(), c.lastEvent);
    }
}

}  // namespace
}  // namespace arvenhold::update
