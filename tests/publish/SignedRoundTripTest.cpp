// A signed publish end to end: arvenhold-publish signs, arvenhold-patch with
// --trust-root installs only what the release manifest lists, and every
// attack leaves the player's files as they were with exit status 1.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <optional>
#include <regex>

#include "core/Ed25519.h"
#include "core/ReleaseManifest.h"
#include "core/Sha256.h"
#include "tests/publish/PublishTool.h"
#include "tests/publish/ScratchFiles.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;

class SignedRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", (scratch / "state").string().c_str(), 1);
        for (const char* role : {"root", "manifest"}) {
            ASSERT_EQ(runPublish({"keygen", "--role", role, key(role)}).exitCode, 0);
        }
        ASSERT_EQ(runPublish({"keygen", key("successor")}).exitCode, 0);
        ASSERT_EQ(runPublish({"rotate", www.string(), "--new-root-key", key("root"), "--manifest-key",
                              key("manifest") + ".pub", "--successor-key", key("successor") + ".pub"})
                      .exitCode,
                  0);
        ASSERT_EQ(runPublish({"custom-lists", www.string()}).exitCode, 0);
        std::smatch match;
        server.emplace(std::vector<std::string>{ARVENHOLD_PUBLISH_PROGRAM, "serve", www.string(), "--port", "0"});
        const std::string line = server->firstLine();
        ASSERT_TRUE(std::regex_search(line, match, std::regex(":([0-9]+)/$"))) << line;
        host = "127.0.0.1:" + match[1].str();
        writeFile(client / "system/game.exe", "game, first edition");
        publishClient();
    }

    std::string key(const std::string& role) const { return (scratch / (role + ".key")).string(); }
    void publishClient() {
        const ProgramResult built = runPublish({"build", "--server", "1", "--manifest-key", key("manifest"), "--origin",
                                                host, client.string(), www.string()});
        ASSERT_EQ(built.exitCode, 0) << built.output;
    }
    ProgramResult fullCheck() {
        return runProgram({ARVENHOLD_PATCH_PROGRAM, "check", "--full", "--server", "1", "--dir", player.string(),
                           "--download-host", host, "--custom-list-host", host, "--language", "1", "--trust-root",
                           key("root") + ".pub"});
    }
    // Signs `manifest` with the secret key in `keyFile`, as a publisher would.
    void signAndServe(const core::ReleaseManifest& manifest, const std::string& keyFile) {
        core::Ed25519SecretKey secret;
        EXPECT_TRUE(core::parseLowerHex(readFile(keyFile).substr(0, 128), secret.bytes.data(), secret.bytes.size()));
        const std::string text = core::serializeManifest(manifest);
        writeFile(www / "release.manifest", text);
        writeFile(www / "release.manifest.sig", core::signEd25519(text, secret));
    }
    core::ReleaseManifest published() const { return core::parseManifest(readFile(www / "release.manifest")); }

    ScratchFolder scratch;
    fs::path client = scratch / "client";
    fs::path www = scratch / "www";
    fs::path player = scratch / "player";
    std::optional<BackgroundProgram> server;
    std::string host;
};

TEST_F(SignedRoundTrip, InstallsTheSignedPublishAndRefusesEveryAttack) {
    const ProgramResult first = fullCheck();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(readFile(player / "system/game.exe"), "game, first edition");
    const core::ReleaseManifest firstManifest = published();
    const std::string firstText = readFile(www / "release.manifest");
    const std::string firstSignature = readFile(www / "release.manifest.sig");
    ASSERT_EQ(runPublish({"keygen", "--role", "manifest", key("intruder")}).exitCode, 0);

    struct Case {
        const char* name;
        std::function<void()> attack;
        const char* status;
    };
    const char* const generalError = "Error, please try late again";
    const std::vector<Case> cases = {
        {"a changed stream",
         [&] {
             const core::ReleaseManifest manifest = published();
             const core::ManifestFile* stream = manifest.find("patchlist_1/system/game.exe.zip");
             ASSERT_NE(stream, nullptr);
             writeFile(www / core::byHashPath(stream->sha256), readFile(www / "patchlist_1/system/game.exe.zip") + "x");
         },
         generalError},
        {"a stripped signature", [&] { fs::remove(www / "release.manifest.sig"); }, generalError},
        {"an old manifest replayed",
         [&] {
             writeFile(www / "release.manifest", firstText);
             writeFile(www / "release.manifest.sig", firstSignature);
         },
         generalError},
        {"a manifest with an unknown key", [&] { signAndServe(published(), key("intruder")); }, generalError},
        {"an expired manifest",
         [&] {
             core::ReleaseManifest expired = published();
             expired.sequence += 1;
             expired.issued -= 8 * 86400;
             expired.expires = expired.issued + 86400;
             signAndServe(expired, key("manifest"));
         },
         "The update information is out of date, check the date and time."},
    };
    int edition = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = readFile(player / "system/game.exe");
        writeFile(client / "system/game.exe", "game, edition " + std::to_string(edition++));
        publishClient();
        // The attacker changes what the host serves, not the publisher's own
        // copy of the manifest, which is put back before the repair.
        const std::string signedText = readFile(www / "release.manifest");
        const std::string signedSignature = readFile(www / "release.manifest.sig");
        c.attack();
        const ProgramResult attacked = fullCheck();
        EXPECT_EQ(attacked.exitCode, 1) << attacked.output;
        EXPECT_NE(attacked.output.find(c.status), std::string::npos) << attacked.output;
        EXPECT_EQ(readFile(player / "system/game.exe"), before) << "installed";
        // The operator's repair: a new edition, published and signed again.
        writeFile(www / "release.manifest", signedText);
        writeFile(www / "release.manifest.sig", signedSignature);
        writeFile(client / "system/game.exe", "game, edition " + std::to_string(edition++));
        publishClient();
        const ProgramResult repaired = fullCheck();
        EXPECT_EQ(repaired.exitCode, 0) << repaired.output;
        EXPECT_EQ(readFile(player / "system/game.exe"), readFile(client / "system/game.exe"));
    }
    EXPECT_GT(published().sequence, firstManifest.sequence);
}

}  // namespace
}  // namespace arvenhold::publish::testing
