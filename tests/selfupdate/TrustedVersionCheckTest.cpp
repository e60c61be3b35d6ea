// The version check of a launcher built with a root key, against a signed
// publish served over loopback: only a successor that the release manifest
// lists with a greater version and that the root's Successor-Key signed is
// installed.
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <thread>

#include "core/PublishedNames.h"
#include "core/RunStatusTexts.h"
#include "core/Sha256.h"
#include "core/StatusTexts.h"
#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "selfupdate/VersionDownloaderThread.h"
#include "tests/common/TempDir.h"
#include "tests/core/ManifestFixture.h"
#include "tools/publish/StaticFileServer.h"

namespace arvenhold::selfupdate {
namespace {

namespace fs = std::filesystem;

// Records the status events by name and counts the restarts.
class CountingView : public VersionObserver {
public:
    void versionChecking() override { events.push_back("checking"); }
    void versionUnavailable() override { events.push_back("unavailable"); }
    void successorFound() override { events.push_back("successor found"); }
    void restarting() override { events.push_back("restarting"); }
    void versionChecked() override { events.push_back("checked"); }
    void updateInformationExpired() override { events.push_back("expired"); }
    void fileProgressReset() override {}
    void transferProgress(std::int64_t, std::int64_t) override {}
    void progressFilled() override {}
    // Reports success without running anything, so the check carries on as if the hand-over had
    // worked.
    bool startRestartScript(const fs::path&, const fs::path&) override {
        ++opened;
        return true;
    }
    void closeMainWindow() override {}

    // Kept in order of arrival; the last entry tells how far a check got.
    std::vector<std::string> events;
    int opened = 0;
};

// Ed25519ph, as the publisher signs successors.
std::string signSuccessor(const std::string& content, const core::Ed25519SecretKey& key) {
    // libsodium's init, update and final calls produce the prehashed Ed25519ph form.
    // crypto_sign_detached would give a plain Ed25519 signature over the same bytes, which is a
    // different format.
    crypto_sign_state state;
    crypto_sign_init(&state);
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_final_create(&state, signature, nullptr, key.bytes.data());
    return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
}

void put(const fs::path& file, std::string_view bytes) {
    // Published paths may contain folders that do not exist yet, and an ofstream does not create
    // them.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The defaults describe a release that gets installed, so a test spells out only what it changes.
// The fields are filled in order: {"1.1", 0, false} keeps the default expiry and switches the
// signing key.
struct Release {
    std::string version = "1.1";
    std::int64_t expires = 0;  // 0: a week from now
    bool signedByRootSuccessorKey = true;
};

class TrustedVersionCheck : public ::testing::Test {
protected:
    // The server is given the path of `www`, which therefore has to be declared before it. The
    // state directory is a fresh one for each test, so nothing remembered by an earlier run is
    // found there.
    TrustedVersionCheck() : server(www.path()) {
        ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        // Port 0 lets the system pick a free port. The origin has to be known before the first
        // publish, because it is written into the manifest.
        origin = "127.0.0.1:" + std::to_string(server.bind("127.0.0.1", 0));
        // run() occupies its thread until stop() is called, so it gets one of its own.
        serving = std::thread([this] { server.run(); });
        // Creates the root document that the next line publishes.
        publisher.makeFirstRoot(rootKey);
        put(www.path() / core::rootDocumentPath(1), publisher.roots[1]);
        hosts.downloadHost = origin;
        // The launcher under test knows the root's public key only; the other keys have to be
        // vouched for by the published documents.
        settings.rootKeyHex = core::lowerHex(rootKey.key.data(), rootKey.key.size());
        settings.currentVersion = "1.0";
        settings.installDirectory = install.path();
    }
    ~TrustedVersionCheck() override {
        // Has to come before the join, which would otherwise wait without end. Destroying a thread
        // that is still joinable would terminate the program.
        server.stop();
        serving.join();
    }

    // Writes a complete publish for one release: the successor, its signature and the version
    // text, then the manifest that lists them. Calling it again replaces the files at their fixed
    // names.
    void publish(const Release& release) {
        const arvenhold::testing::TestKey& signer =
            release.signedByRootSuccessorKey ? publisher.successorKey : otherKey;
        const std::map<std::string, std::string> files = {
            {std::string(core::successorName), successor},
            {std::string(core::successorName) + std::string(core::signatureSuffix),
             signSuccessor(successor, *signer.secret)},
            {std::string(core::versionTextName), release.version},
        };
        core::ReleaseManifest manifest;
        manifest.origin = origin;
        manifest.rootVersion = 1;
        // Rises with every publish, so a later release in the same test is not older than the one
        // before it.
        manifest.sequence = ++sequence;
        const std::int64_t now = ::time(nullptr);
        // Lies 30 days back so that a manifest which expired a minute ago was still issued before
        // its expiry.
        manifest.issued = now - 30 * 86400;
        manifest.expires = release.expires ? release.expires : now + 7 * 86400;
        manifest.launcher = core::ManifestLauncher{release.version, successor.size(), core::sha256Hex(successor)};
        // Each file is served under its name and under its hash, and listed in the manifest with
        // the size and hash of the same bytes.
        for (const auto& [path, content] : files) {
            put(www.path() / path, content);
            put(www.path() / core::byHashPath(core::sha256Hex(content)), content);
            manifest.files.push_back({path, content.size(), core::sha256Hex(content)});
        }
        // The text is serialised once and then both written and signed, so the signature covers
        // exactly the served bytes.
        const std::string text = core::serializeManifest(manifest);
        put(www.path() / core::manifestName, text);
        put(www.path() / core::manifestSignatureName, core::signEd25519(text, *publisher.manifestKey.secret));
    }

    // Starts the check and serves the main thread's work here until the owner reports that it has
    // ended.
    void runCheck() {
        owner.start(std::make_unique<VersionDownloader>(mainThread, hosts, view, settings), [] {});
        mainThread.serveUntil([this] { return !owner.running(); });
    }

    arvenhold::testing::TempDir www{"arvenhold-www"};
    arvenhold::testing::TempDir state{"arvenhold-state"};
    arvenhold::testing::TempDir install{"arvenhold-install"};
    publish::StaticFileServer server;
    std::thread serving;
    std::string origin;
    arvenhold::testing::TestKey rootKey, otherKey;
    arvenhold::testing::TestPublisher publisher;
    const std::string successor = "the next launcher";
    std::uint64_t sequence = 0;
    platform::PlainMainThread mainThread;
    core::ServiceHosts hosts;
    CountingView view;
    SelfUpdateSettings settings;
    platform::RunOwner owner;
};

TEST_F(TrustedVersionCheck, InstallsAListedNewerSuccessorSignedByTheRootsSuccessorKey) {
    publish({});
    runCheck();
    EXPECT_EQ(view.opened, 1);
    std::ifstream in(install.path() / core::successorName, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), successor);
}

TEST_F(TrustedVersionCheck, UsesTheReleaseTheWindowBelievedAtStartUpWithoutFetchingItAgain) {
    publish({});
    platform::HttpClient http;
    // Establishes the release over the network once, from the same root key and origin as the
    // launcher's own settings.
    settings.believedRelease =
        core::TrustedRelease::establish(http, *core::trustSettingsFor(settings.rootKeyHex, origin));
    // With the manifest and its signature gone a second fetch could not succeed, so only the
    // release passed in can lead to a restart.
    fs::remove(www.path() / core::manifestName);
    fs::remove(www.path() / core::manifestSignatureName);
    runCheck();
    EXPECT_EQ(view.opened, 1) << "events: " << ::testing::PrintToString(view.events);
}

TEST_F(TrustedVersionCheck, RefusesAnOlderOrForeignSignedOrExpiredSuccessor) {
    struct Case {
        const char* name;
        Release release;
        std::string lastEvent;
    };
    // The current version is 1.0, so 0.9 and 1.0 end as checked with nothing to install. The
    // successor signed by another key is found but goes no further, and the manifest that expired
    // 60 seconds ago is reported as expired.
    const std::vector<Case> cases = {
        {"a successor of a lower version correctly signed", {"0.9"}, "checked"},
        {"the same version", {"1.0"}, "checked"},
        {"a successor signed by another key", {"1.1", 0, false}, "successor found"},
        {"an expired manifest", {"1.1", ::time(nullptr) - 60}, "expired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the events and the restart count of the case before.
        view = CountingView();
        publish(c.release);
        runCheck();
        EXPECT_EQ(view.opened, 0);
        // The install directory is shared by all cases, so a file left by an earlier one would
        // show here too.
        EXPECT_FALSE(fs::exists(install.path() / core::successorName));
        ASSERT_FALSE(view.events.empty());
        EXPECT_EQ(view.events.back(), c.lastEvent);
    }
}

}  // namespace
}  // namespace arvenhold::selfupdate
