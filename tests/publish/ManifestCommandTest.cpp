// The signed side of a publish: root documents, release manifest, by-hash
// copies, refresh and rotation, read back through the launcher's own rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Ed25519.h"
#include "core/ManifestAcceptance.h"
#include "core/ReleaseManifest.h"
#include "core/RootChain.h"
#include "core/RootDocument.h"
#include "core/Sha256.h"
#include "tests/publish/PublishTool.h"
#include "tests/publish/ScratchFiles.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;

// Each test starts with four key pairs and a client of two files, but without a root document. The
// output folder does not exist until a command writes it, so a test has to call rotate() before
// build() can succeed.
class ManifestCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* role : {"root", "manifest", "successor"}) {
            ASSERT_EQ(runPublish({"keygen", "--role", role, key(role)}).exitCode, 0);
        }
        // Made outside the loop because its file name differs from its role: root2 is a second key
        // of the role "root", to which the rotation test moves.
        ASSERT_EQ(runPublish({"keygen", "--role", "root", key("root2")}).exitCode, 0);
        writeFile(scratch / "client/system/game.exe", "game bytes");
        writeFile(scratch / "client/readme.txt", "read me");
    }

    std::string key(const std::string& role) const { return (scratch / (role + ".key")).string(); }
    core::Ed25519PublicKey publicKey(const std::string& role) const {
        // 64 hex digits are the 32 bytes of an Ed25519 public key; whatever follows them in the
        // .pub file is cut off. The result is dereferenced unchecked, so the role must be one for
        // which SetUp made a key.
        return *core::parsePublicKeyHex(readFile(key(role) + ".pub").substr(0, 64));
    }
    ProgramResult rotate(const std::string& newRoot, const std::string& oldRoot) {
        std::vector<std::string> arguments = {"rotate",          out.string(),
                                              "--new-root-key",  key(newRoot),
                                              "--manifest-key",  key("manifest") + ".pub",
                                              "--successor-key", key("successor") + ".pub"};
        // An empty oldRoot leaves the option out, which is right only for the first root document.
        // Once one exists, the rotation has to be signed with the old root's key.
        if (!oldRoot.empty()) arguments.insert(arguments.end(), {"--root-key", key(oldRoot)});
        return runPublish(arguments);
    }
    ProgramResult build() {
        // The origin has to equal the one that acceptPublished() expects, "dl.test:8080".
        return runPublish({"build", "--server", "1", "--manifest-key", key("manifest"), "--origin", "dl.test:8080",
                           (scratch / "client").string(), out.string()});
    }
    // Stands in for the download host by reading root documents from the output folder; a version
    // without a file gives nullopt. The returned function captures this, so it must not outlive
    // the fixture.
    core::RootFetch hostRoots() const {
        return [this](std::uint64_t version) -> std::optional<std::string> {
            const fs::path file = out / core::rootDocumentPath(version);
            if (!fs::exists(file)) return std::nullopt;
            return readFile(file);
        };
    }
    // The time is a parameter so that a test can move to the moment of expiry without waiting. A
    // manifest that breaks a rule ends in ManifestRefused, not in a return value.
    core::ReleaseManifest acceptPublished(const core::RootDocument& root, std::int64_t now) const {
        const std::string text = readFile(out / "release.manifest");
        return core::acceptManifest(text, readFile(out / "release.manifest.sig"),
                                    {root, "dl.test:8080", now, std::nullopt});
    }

    ScratchFolder scratch;
    // Has to stay below scratch: members are initialised in the order of their declaration, and
    // this one is computed from it.
    fs::path out = scratch / "out";
};

TEST_F(ManifestCommands, KeygenKeepsTheSecretToItsOwner) {
    struct stat info {};
    ASSERT_EQ(::stat(key("manifest").c_str(), &info), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner and nothing
    // to group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(core::parsePublicKeyHex(readFile(key("manifest") + ".pub").substr(0, 64)));
    EXPECT_EQ(runPublish({"keygen", "--role", "admin", key("other")}).exitCode, 2);
}

TEST_F(ManifestCommands, BuildSignsAManifestThatListsEveryFileWithItsByHashCopy) {
    // This build has to come before the first rotate(), while no root document exists.
    EXPECT_NE(build().exitCode, 0) << "a manifest without a root document";
    EXPECT_FALSE(fs::exists(out / "patchlist_1")) << "a build that cannot be signed writes nothing";
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    const ProgramResult built = build();
    ASSERT_EQ(built.exitCode, 0) << built.output;

    // Starts from the public key of the first root, as a launcher would, and follows the documents
    // found in the output folder.
    const core::RootDocument root =
        core::walkRootChain(core::findAnchorRoot(publicKey("root"), hostRoots()), hostRoots());
    EXPECT_EQ(root.manifestKey, publicKey("manifest"));
    EXPECT_EQ(root.successorKey, publicKey("successor"));
    const core::ReleaseManifest manifest = acceptPublished(root, ::time(nullptr));
    // The sequence number follows the clock at signing; the 60 seconds leave room for the time
    // that passes between the build and this check.
    EXPECT_GE(manifest.sequence, static_cast<std::uint64_t>(::time(nullptr) - 60)) << "the signing time";
    EXPECT_EQ(manifest.expires - manifest.issued, 7 * 24 * 3600);
    std::vector<std::string> paths;
    // The size and digest in the manifest must describe the file as it is hosted, which for client
    // files is the .zip stream, and the by-hash copy must hold those same bytes.
    for (const core::ManifestFile& file : manifest.files) {
        paths.push_back(file.path);
        const std::string content = readFile(out / file.path);
        EXPECT_EQ(content.size(), file.bytes) << file.path;
        EXPECT_EQ(core::sha256Hex(content), file.sha256) << file.path;
        EXPECT_EQ(readFile(out / core::byHashPath(file.sha256)), content) << file.path;
    }
    // Comparing whole vectors fixes the order as well as the set, so an extra, missing or
    // reordered entry fails here.
    EXPECT_EQ(paths, (std::vector<std::string>{"patchlist_1/patchlist.patchl", "patchlist_1/readme.txt.zip",
                                               "patchlist_1/system/game.exe.zip"}));
    // The streams on Stream lines with the size they unpack to.
    EXPECT_EQ(manifest.find("patchlist_1/patchlist.patchl")->unpackedBytes, std::nullopt);
    // These are sizes before packing: 7 bytes for "read me" and 10 for "game bytes", unlike
    // file.bytes, which counts the packed stream.
    EXPECT_EQ(manifest.find("patchlist_1/readme.txt.zip")->unpackedBytes, std::string("read me").size());
    EXPECT_EQ(manifest.find("patchlist_1/system/game.exe.zip")->unpackedBytes, std::string("game bytes").size());
}

TEST_F(ManifestCommands, RotationNeedsTheOldKeyAndRefreshSignsUnderTheNewRoot) {
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    ASSERT_EQ(build().exitCode, 0);
    EXPECT_NE(rotate("root2", "").exitCode, 0) << "without the old root key";
    EXPECT_NE(rotate("root2", "manifest").exitCode, 0) << "signed by a key that is not the old root";
    // Neither refused rotation may leave a document behind, so the valid one that follows becomes
    // version 2.
    EXPECT_FALSE(fs::exists(out / core::rootDocumentPath(2)));
    ASSERT_EQ(rotate("root2", "root").exitCode, 0);

    const core::RootDocument root =
        core::walkRootChain(core::findAnchorRoot(publicKey("root"), hostRoots()), hostRoots());
    // The walk still begins at the first root key, which shows that a launcher knowing only that
    // key reaches the second root.
    EXPECT_EQ(root.version, 2u);
    EXPECT_EQ(root.rootKey, publicKey("root2"));
    EXPECT_THROW(acceptPublished(root, ::time(nullptr)), core::ManifestRefused) << "still signed under root 1";

    // Kept in memory because refresh replaces the file; the old sequence and file list are
    // compared with the new ones below.
    const std::string before = readFile(out / "release.manifest");
    const std::uint64_t sequenceBefore = core::parseManifest(before).sequence;
    ASSERT_EQ(runPublish({"refresh", out.string(), "--manifest-key", key("manifest"), "--days", "2"}).exitCode, 0);
    const core::ReleaseManifest refreshed = acceptPublished(root, ::time(nullptr));
    EXPECT_EQ(refreshed.sequence, sequenceBefore + 1) << "signed again within the same second";
    EXPECT_EQ(refreshed.rootVersion, 2u);
    // The two days given on the command line replace the default of seven: 172800 seconds instead
    // of 604800.
    EXPECT_EQ(refreshed.expires - refreshed.issued, 2 * 24 * 3600);
    EXPECT_EQ(refreshed.files, core::parseManifest(before).files);
    // The time passed is exactly the expiry, so this checks the boundary: the manifest is refused
    // at that second, not only after it.
    EXPECT_THROW(acceptPublished(root, refreshed.expires), core::ManifestRefused) << "expired";
}

TEST_F(ManifestCommands, RefusesToSignWithAKeyTheRootDoesNotName) {
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    // The successor key is a valid key that the root document does name, but for another role.
    // Refusal must therefore depend on the role, and must come before either file is written.
    const ProgramResult result = runPublish({"manifest", out.string(), "--manifest-key", key("successor")});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(fs::exists(out / "release.manifest"));
    EXPECT_FALSE(fs::exists(out / "release.manifest.sig"));
}

}  // namespace
}  // namespace arvenhold::publish::testing
