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
#include "core/RootDocument.h"
#include "core/Sha256.h"
#include "tests/publish/PublishTool.h"
#include "tests/publish/ScratchFiles.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;

// Builds a complete signed service for each test: keys, root document, running server and two
// published clients. The tests then run the patch program against that server, with the player
// folder as its target. Keys, served files and the player's files all live below scratch, so a
// test can change the contents of www while the server runs and see how the next check reacts.
class SignedRoundTrip : public ::testing::Test {
protected:
    // The order matters: rotate needs the three keys, the server needs the www folder that rotate
    // fills, and build needs the host, whose port is known only once the server has printed it.
    // XDG_STATE_HOME points into the scratch folder, so state that the started programs keep there
    // begins empty for each test.
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", (scratch / "state").string().c_str(), 1);
        for (const char* role : {"root", "manifest"}) {
            ASSERT_EQ(runPublish({"keygen", "--role", role, key(role)}).exitCode, 0);
        }
        ASSERT_EQ(runPublish({"keygen", key("successor")}).exitCode, 0);
        // The root key is passed as the secret file, while the manifest and successor keys are
        // passed only as their public halves.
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
        writeFile(otherClient / "system/game.exe", "the other server's game");
        // A second server with different content gives the tests a genuine list to put in the
        // wrong place.
        const ProgramResult other = runPublish({"build", "--server", "2", "--manifest-key", key("manifest"), "--origin",
                                                host, otherClient.string(), www.string()});
        ASSERT_EQ(other.exitCode, 0) << other.output;
        publishClient();
    }

    std::string key(const std::string& role) const { return (scratch / (role + ".key")).string(); }
    void publishClient() {
        const ProgramResult built = runPublish({"build", "--server", "1", "--manifest-key", key("manifest"), "--origin",
                                                host, client.string(), www.string()});
        ASSERT_EQ(built.exitCode, 0) << built.output;
    }
    // Trusts the public half of the original root key on every call, so a later root has to be
    // proven starting from that one.
    ProgramResult fullCheck() {
        return runProgram({ARVENHOLD_PATCH_PROGRAM, "check", "--full", "--server", "1", "--dir", player.string(),
                           "--download-host", host, "--custom-list-host", host, "--language", "1", "--trust-root",
                           key("root") + ".pub"});
    }
    // Signs `manifest` with the secret key in `keyFile`, as a publisher would.
    static void readSecret(const std::string& keyFile, core::Ed25519SecretKey& secret) {
        std::string text = readFile(keyFile);
        // Drops everything up to the first line break, so the secret key starts at position 0: 128
        // hex digits for 64 bytes.
        text.erase(0, text.find('\n') + 1);  // the role header
        EXPECT_TRUE(core::parseLowerHex(text.substr(0, 128), secret.bytes.data(), secret.bytes.size()));
    }
    static core::Ed25519PublicKey publicOf(const std::string& keyFile) {
        return core::parsePublicKeyHex(readFile(keyFile + ".pub").substr(0, 64)).value_or(core::Ed25519PublicKey{});
    }
    // Writes a manifest and a matching signature straight into www without the publish program,
    // which lets a test serve contents or signers that a normal build would not produce. The
    // signature covers the same serialized text that is written, byte for byte.
    void signAndServe(const core::ReleaseManifest& manifest, const std::string& keyFile) {
        core::Ed25519SecretKey secret;
        readSecret(keyFile, secret);
        const std::string text = core::serializeManifest(manifest);
        writeFile(www / "release.manifest", text);
        writeFile(www / "release.manifest.sig", core::signEd25519(text, secret));
    }
    core::ReleaseManifest published() const { return core::parseManifest(readFile(www / "release.manifest")); }
    // Where the host serves the listed content of `path`.
    fs::path servedCopy(const std::string& path) const {
        // Kept in a local variable because listed is a pointer that must not outlive the manifest
        // it was found in.
        const core::ReleaseManifest manifest = published();
        const core::ManifestFile* listed = manifest.find(path);
        EXPECT_NE(listed, nullptr) << path;
        // Listed files are served under a path derived from their SHA-256, so an attack has to
        // alter this copy for the check to meet it.
        return listed ? www / core::byHashPath(listed->sha256) : www / path;
    }

    ScratchFolder scratch;
    fs::path client = scratch / "client";
    fs::path otherClient = scratch / "other-client";
    fs::path www = scratch / "www";
    fs::path player = scratch / "player";
    // Optional because it can only start midway through SetUp. Declared after scratch, it is
    // destroyed first, so the server stops before its folder is removed.
    std::optional<BackgroundProgram> server;
    std::string host;
};

TEST_F(SignedRoundTrip, InstallsTheSignedPublishAndRefusesEveryAttack) {
    const ProgramResult first = fullCheck();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(readFile(player / "system/game.exe"), "game, first edition");
    // The first manifest and its signature are kept for the replay case and for the sequence
    // comparison at the end.
    const core::ReleaseManifest firstManifest = published();
    const std::string firstText = readFile(www / "release.manifest");
    const std::string firstSignature = readFile(www / "release.manifest.sig");
    // A well-formed key of the right role that the published root document does not name, so only
    // the chain of trust can reject it.
    ASSERT_EQ(runPublish({"keygen", "--role", "manifest", key("intruder")}).exitCode, 0);

    struct Case {
        const char* name;
        std::function<void()> attack;
        const char* status;
    };
    // The loop below compares c.status with this pointer, not with the text, so cases that expect
    // the general error must use this variable and not repeat the literal.
    const char* const generalError = "Error, please try late again";
    const std::string list = "patchlist_1/patchlist.patchl";
    const std::string stream = "patchlist_1/system/game.exe.zip";
    // The lambdas run later, in the loop, after a fresh edition has been published. Their calls to
    // published() and servedCopy() therefore see the current manifest and not the one from this
    // point.
    const std::vector<Case> cases = {
        {"a changed list line",
         [&] {
             std::string text = readFile(servedCopy(list));
             // The character after the first semicolon is the start of the digest in a list line.
             // Swapping it between 0 and 1, or setting any other digit to 0, always changes it and
             // keeps the length.
             const std::size_t digest = text.find(";") + 1;
             text[digest] = text[digest] == '0' ? '1' : '0';
             writeFile(servedCopy(list), text);
         },
         generalError},
        {"a swapped list of another server",
         [&] { writeFile(servedCopy(list), readFile(www / "patchlist_2/patchlist.patchl")); }, generalError},
        {"a changed stream",
         [&] {
             std::string bytes = readFile(servedCopy(stream));
             // One bit in the middle changes and the size stays as listed, so a size check alone
             // would not catch it.
             bytes[bytes.size() / 2] ^= 0x20;
             writeFile(servedCopy(stream), bytes);
         },
         generalError},
        {"a stream larger than listed", [&] { writeFile(servedCopy(stream), readFile(servedCopy(stream)) + "x"); },
         generalError},
        {"a root rotation with one signature missing",
         [&] {
             // 2.root names the intruder's manifest key and carries only the
             // new root key's signature, not the old one's.
             ASSERT_EQ(runPublish({"keygen", "--role", "root", key("root-2")}).exitCode, 0);
             // The manifest is moved to root version 2 and signed by the intruder, which would be
             // valid only if the second root were accepted. Since that document lacks the old root
             // key's signature, the check has to stop at the rotation.
             core::Ed25519SecretKey newRoot;
             readSecret(key("root-2"), newRoot);
             const std::string text = core::rootSignedText(2, publicOf(key("root-2")), publicOf(key("intruder")),
                                                           publicOf(key("successor")));
             writeFile(www / core::rootDocumentPath(2), core::appendRootSignature(text, newRoot));
             core::ReleaseManifest manifest = published();
             manifest.rootVersion = 2;
             signAndServe(manifest, key("intruder"));
         },
         generalError},
        // Signed by the publisher's own key under the same Sequence, its
        // stream listed one byte short of what it unpacks to.
        {"a stream that unpacks beyond its listed size",
         [&] {
             core::ReleaseManifest shorter = published();
             for (core::ManifestFile& file : shorter.files)
                 if (file.path == stream) file.unpackedBytes = *file.unpackedBytes - 1;
             // The signature is genuine and the sequence unchanged, so the refusal must come from
             // counting the unpacked bytes.
             signAndServe(shorter, key("manifest"));
         },
         generalError},
        {"a stripped signature", [&] { fs::remove(www / "release.manifest.sig"); }, generalError},
        {"an old manifest replayed",
         [&] {
             // This pair is correctly signed but carries an older sequence than the one the player
             // accepted in the previous round.
             writeFile(www / "release.manifest", firstText);
             writeFile(www / "release.manifest.sig", firstSignature);
         },
         generalError},
        {"a manifest with an unknown key", [&] { signAndServe(published(), key("intruder")); }, generalError},
        {"an expired manifest",
         [&] {
             core::ReleaseManifest expired = published();
             // The higher sequence keeps this from being refused as a replay. Issued eight days
             // back and valid for one, it ran out seven days before the build's own issue time,
             // and it is signed with the right key, so only its dates are wrong.
             expired.sequence += 1;
             expired.issued -= 8 * 86400;
             expired.expires = expired.issued + 86400;
             signAndServe(expired, key("manifest"));
         },
         "The update information is out of date, check the date and time."},
    };
    // Every case uses two numbers, one for the attacked edition and one for the repair: the first
    // case publishes 2 and 3, the next 4 and 5.
    int edition = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = readFile(player / "system/game.exe");
        // The new text gives the player something to install; with an unchanged game, the file
        // staying the same would prove nothing.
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
        // Besides the general error's text, one line says what failed.
        if (c.status == generalError) {
            EXPECT_TRUE(std::regex_search(attacked.output, std::regex("\narvenhold-patch: [^\n]* failed; ")))
                << attacked.output;
        }
        EXPECT_EQ(readFile(player / "system/game.exe"), before) << "installed";
        // The operator's repair: a new edition, published and signed again.
        writeFile(www / "release.manifest", signedText);
        writeFile(www / "release.manifest.sig", signedSignature);
        // Only the rotation case creates this document; for the others, fs::remove just returns
        // false.
        fs::remove(www / core::rootDocumentPath(2));
        writeFile(client / "system/game.exe", "game, edition " + std::to_string(edition++));
        publishClient();
        // A refused attack must not lock the player out, so the same player folder has to accept
        // the next honest edition.
        const ProgramResult repaired = fullCheck();
        EXPECT_EQ(repaired.exitCode, 0) << repaired.output;
        EXPECT_EQ(readFile(player / "system/game.exe"), readFile(client / "system/game.exe"));
    }
    // Every accepted update needs a rising sequence, since the replay check depends on it.
    EXPECT_GT(published().sequence, firstManifest.sequence);
}

// A player trusting another root than the service's is refused, and told
// so in one line besides the window's text.
TEST_F(SignedRoundTrip, AWrongTrustRootSaysWhy) {
    // A valid key of the root role that never signed this service's root document, so the trust
    // root is the only thing that differs from a working setup.
    ASSERT_EQ(runPublish({"keygen", "--role", "root", key("foreign-root")}).exitCode, 0);
    const ProgramResult refused =
        runProgram({ARVENHOLD_PATCH_PROGRAM, "check", "--full", "--server", "1", "--dir", player.string(),
                    "--download-host", host, "--language", "1", "--trust-root", key("foreign-root") + ".pub"});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("Error, please try late again"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("arvenhold-patch: release manifest check failed"), std::string::npos)
        << refused.output;
    // The player folder has had no successful check in this test, so the game must be missing
    // altogether and not just unchanged.
    EXPECT_FALSE(fs::exists(player / "system/game.exe"));
}

}  // namespace
}  // namespace arvenhold::publish::testing
