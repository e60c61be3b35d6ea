// The signed side of a publish: root documents, release manifest, by-hash
// copies, refresh and rotation, read back through the launcher's own rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <thread>
#include <variant>

#include "core/ChunkIndex.h"
#include "core/ContentChunker.h"
#include "core/Ed25519.h"
#include "core/PatchListText.h"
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

// The fixture starts each test with key pairs and a small client folder, but without a root
// document or an output folder. The usual order is rotate(), then build(), then acceptPublished():
// a build with a manifest key fails until a root document names that key.
class ManifestCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* role : {"root", "manifest", "successor"}) {
            ASSERT_EQ(runPublish({"keygen", "--role", role, key(role)}).exitCode, 0);
        }
        // A second key of the root role under another file name, for the tests that rotate from
        // one root to the next.
        ASSERT_EQ(runPublish({"keygen", "--role", "root", key("root2")}).exitCode, 0);
        writeFile(scratch / "client/system/game.exe", "game bytes");
        writeFile(scratch / "client/readme.txt", "read me");
    }

    std::string key(const std::string& role) const { return (scratch / (role + ".key")).string(); }
    // The .pub file begins with the key as 64 hex digits, that is 32 bytes; what follows is cut
    // off. The key pair must exist, as the parsed result is dereferenced unchecked.
    core::Ed25519PublicKey publicKey(const std::string& role) const {
        return *core::parsePublicKeyHex(readFile(key(role) + ".pub").substr(0, 64));
    }
    // Pass an empty oldRoot for the first root document, which has no predecessor to sign it; the
    // option is then left out. The manifest and successor keys go in as public halves because the
    // root document only names them.
    ProgramResult rotate(const std::string& newRoot, const std::string& oldRoot) {
        std::vector<std::string> arguments = {"rotate",          out.string(),
                                              "--new-root-key",  key(newRoot),
                                              "--manifest-key",  key("manifest") + ".pub",
                                              "--successor-key", key("successor") + ".pub"};
        if (!oldRoot.empty()) arguments.insert(arguments.end(), {"--root-key", key(oldRoot)});
        return runPublish(arguments);
    }
    // Always names both key and origin. Tests about what OUT_DIR remembers between commands call
    // runPublish themselves instead.
    ProgramResult build() {
        return runPublish({"build", "--server", "1", "--manifest-key", key("manifest"), "--origin", "dl.test:8080",
                           (scratch / "client").string(), out.string()});
    }
    // Serves root documents from the output folder in place of a download. A version without a
    // file gives nullopt, which is where the walk along the chain ends. The returned function
    // holds `this`, so it must not outlive the test.
    core::RootFetch hostRoots() const {
        return [this](std::uint64_t version) -> std::optional<std::string> {
            const fs::path file = out / core::rootDocumentPath(version);
            if (!fs::exists(file)) return std::nullopt;
            return readFile(file);
        };
    }
    // Starts from the first root key even after a rotation, as a launcher does that was built with
    // that key, and follows the chain to the newest document. A rotation that broke the chain
    // would therefore fail here.
    core::RootDocument rootNow() const {
        return core::walkRootChain(core::findAnchorRoot(publicKey("root"), hostRoots()), hostRoots());
    }
    // Applies the launcher's checks to the published manifest and its signature, and throws
    // core::ManifestRefused when they fail. The time is a parameter so that a test can move to the
    // moment of expiry without waiting.
    core::ReleaseManifest acceptPublished(const core::RootDocument& root, std::int64_t now) const {
        const std::string text = readFile(out / "release.manifest");
        return core::acceptManifest(text, readFile(out / "release.manifest.sig"),
                                    {root, "dl.test:8080", now, std::nullopt});
    }

    ScratchFolder scratch;
    fs::path out = scratch / "out";
};

TEST_F(ManifestCommands, KeygenKeepsTheSecretToItsOwner) {
    struct stat info {};
    ASSERT_EQ(::stat(key("manifest").c_str(), &info), 0);
    // The mask drops the file type and leaves the permission bits: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(core::parsePublicKeyHex(readFile(key("manifest") + ".pub").substr(0, 64)));
    // An unknown role is an error in the command line and exits with 2, while a command refused
    // for its keys or its folder exits with 1.
    EXPECT_EQ(runPublish({"keygen", "--role", "admin", key("other")}).exitCode, 2);
}

TEST_F(ManifestCommands, BuildSignsAManifestThatListsEveryFileWithItsByHashCopy) {
    // Runs before any rotate(). The folder check after it matters as much as the exit code:
    // streams and a list written without a manifest would be content that no signature covers.
    EXPECT_NE(build().exitCode, 0) << "a manifest without a root document";
    EXPECT_FALSE(fs::exists(out / "patchlist_1")) << "a build that cannot be signed writes nothing";
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    const ProgramResult built = build();
    ASSERT_EQ(built.exitCode, 0) << built.output;

    const core::RootDocument root =
        core::walkRootChain(core::findAnchorRoot(publicKey("root"), hostRoots()), hostRoots());
    EXPECT_EQ(root.manifestKey, publicKey("manifest"));
    EXPECT_EQ(root.successorKey, publicKey("successor"));
    const core::ReleaseManifest manifest = acceptPublished(root, ::time(nullptr));
    // The sequence number is taken from the clock in seconds. The margin of 60 allows for the time
    // between signing and this check.
    EXPECT_GE(manifest.sequence, static_cast<std::uint64_t>(::time(nullptr) - 60)) << "the signing time";
    // Without --days a manifest is valid for seven days, 604,800 seconds.
    EXPECT_EQ(manifest.expires - manifest.issued, 7 * 24 * 3600);
    std::vector<std::string> paths;
    for (const core::ManifestFile& file : manifest.files) {
        paths.push_back(file.path);
        const std::string content = readFile(out / file.path);
        EXPECT_EQ(content.size(), file.bytes) << file.path;
        EXPECT_EQ(core::sha256Hex(content), file.sha256) << file.path;
        // Each listed file exists twice, under its path and under its digest. The copy must be
        // equal byte for byte, since a launcher may fetch either.
        EXPECT_EQ(readFile(out / core::byHashPath(file.sha256)), content) << file.path;
    }
    // The manifest lists its files in path order. Comparing the whole vector also catches a file
    // too many, such as an index for these small files.
    EXPECT_EQ(paths, (std::vector<std::string>{"patchlist_1/patchlist.patchl", "patchlist_1/readme.txt.zip",
                                               "patchlist_1/system/game.exe.zip"}));
    // The streams on Stream lines with the size they unpack to.
    EXPECT_EQ(manifest.find("patchlist_1/patchlist.patchl")->unpackedBytes, std::nullopt);
    // These are the sizes before compression: 7 bytes for "read me" here and 10 for "game bytes"
    // below. The patch list above is no compressed stream and so has no such size.
    EXPECT_EQ(manifest.find("patchlist_1/readme.txt.zip")->unpackedBytes, std::string("read me").size());
    EXPECT_EQ(manifest.find("patchlist_1/system/game.exe.zip")->unpackedBytes, std::string("game bytes").size());
}

// The chunk index of a large file travels as an ordinary listed file: the
// manifest keeps its format, so the parser every launcher in the field runs
// accepts it, and the index's header names the stream's listing and the
// patch list's digest.
TEST_F(ManifestCommands, AChunkIndexIsAnOrdinaryListedFileBoundToItsStream) {
    // 100,000 bytes over the cut size, so the build writes an index beside the stream.
    const std::string pack = randomBytes(core::contentCutFrom + 100'000, 21);
    writeFile(scratch / "client/data/pack.dat", pack);
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    const ProgramResult built = build();
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_NE(built.output.find("added data/pack.dat (fetch "), std::string::npos) << built.output;
    EXPECT_NE(built.output.find("a launcher holding the previous publish fetches "), std::string::npos) << built.output;

    // rfind with position 0 can match only at the very start, so this tests for the prefix without
    // searching the rest of the text.
    EXPECT_EQ(readFile(out / "release.manifest").rfind("Arvenhold-Manifest: 1\n", 0), 0u);
    const core::ReleaseManifest manifest = acceptPublished(rootNow(), ::time(nullptr));
    const core::ManifestFile* index = manifest.find("patchlist_1/data/pack.dat.zip.idx");
    const core::ManifestFile* stream = manifest.find("patchlist_1/data/pack.dat.zip");
    // Both pointers are dereferenced below, so a missing entry has to end the test here.
    ASSERT_NE(index, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(index->unpackedBytes, std::nullopt) << "a File line, not a stream to unpack";
    const std::string indexBytes = readFile(out / index->path);
    EXPECT_EQ(readFile(out / core::byHashPath(index->sha256)), indexBytes);
    EXPECT_EQ(core::sha256Hex(indexBytes), index->sha256);

    const auto parsed = core::parseChunkIndex(indexBytes);
    ASSERT_TRUE(std::holds_alternative<core::ChunkIndex>(parsed));
    const core::ChunkIndex& header = std::get<core::ChunkIndex>(parsed);
    // The index repeats size and digest of its stream, so an index from one publish cannot pass
    // for that of another. The index holds the digest as raw bytes and the manifest as hex text,
    // hence the conversion in the next check.
    EXPECT_EQ(header.streamBytes, stream->bytes);
    EXPECT_EQ(core::lowerHex(header.streamSha256.data(), header.streamSha256.size()), stream->sha256);
    EXPECT_EQ(header.fileBytes, stream->unpackedBytes);
    const auto listed = core::readPatchListDigests(readFile(out / "patchlist_1/patchlist.patchl"));
    // This digest is of the unpacked file and ties the index to the patch list. The parsed list is
    // keyed by the path with forward slashes and no leading one.
    EXPECT_EQ(update::digestText(header.fileMd5), listed.at("data/pack.dat"));
}

TEST_F(ManifestCommands, RotationNeedsTheOldKeyAndRefreshSignsUnderTheNewRoot) {
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    ASSERT_EQ(build().exitCode, 0);
    EXPECT_NE(rotate("root2", "").exitCode, 0) << "without the old root key";
    // The manifest key is a valid key of the same publish, so only the comparison with the root
    // document can turn it down. The check after it shows that neither failed attempt left a
    // version 2 behind.
    EXPECT_NE(rotate("root2", "manifest").exitCode, 0) << "signed by a key that is not the old root";
    EXPECT_FALSE(fs::exists(out / core::rootDocumentPath(2)));
    ASSERT_EQ(rotate("root2", "root").exitCode, 0);

    const core::RootDocument root =
        core::walkRootChain(core::findAnchorRoot(publicKey("root"), hostRoots()), hostRoots());
    EXPECT_EQ(root.version, 2u);
    EXPECT_EQ(root.rootKey, publicKey("root2"));
    // The rotation replaces the root document but not the manifest, so launchers refuse the
    // publish until a refresh signs it under version 2.
    EXPECT_THROW(acceptPublished(root, ::time(nullptr)), core::ManifestRefused) << "still signed under root 1";

    // Kept in memory because the refresh overwrites the file, and both its sequence and its list
    // of files are needed for comparison.
    const std::string before = readFile(out / "release.manifest");
    const std::uint64_t sequenceBefore = core::parseManifest(before).sequence;
    ASSERT_EQ(runPublish({"refresh", out.string(), "--manifest-key", key("manifest"), "--days", "2"}).exitCode, 0);
    const core::ReleaseManifest refreshed = acceptPublished(root, ::time(nullptr));
    // The sequence has to grow even when the clock has not: a manifest with 1000 that is signed
    // again in the same second must get 1001.
    EXPECT_EQ(refreshed.sequence, sequenceBefore + 1) << "signed again within the same second";
    EXPECT_EQ(refreshed.rootVersion, 2u);
    EXPECT_EQ(refreshed.expires - refreshed.issued, 2 * 24 * 3600);
    // A refresh signs the list as it stands; new dates, sequence and root version must not change
    // which files are listed.
    EXPECT_EQ(refreshed.files, core::parseManifest(before).files);
    // The limit itself is already too late: at exactly `expires` the manifest is refused.
    EXPECT_THROW(acceptPublished(root, refreshed.expires), core::ManifestRefused) << "expired";
}

TEST_F(ManifestCommands, RefusesToSignWithAKeyTheRootDoesNotName) {
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    // The successor key is named by the root document, but in another role, so being a known key
    // is not enough to sign a manifest.
    const ProgramResult result = runPublish({"manifest", out.string(), "--manifest-key", key("successor")});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(fs::exists(out / "release.manifest"));
    EXPECT_FALSE(fs::exists(out / "release.manifest.sig"));
}

// What a launcher would fetch from OUT_DIR and what the manifest says of it
// must agree for every served file.
void expectManifestCoversEveryServedFile(const fs::path& out, const core::ReleaseManifest& manifest) {
    std::map<std::string, std::string> served;
    for (const auto& [path, content] : folderContent(out)) {
        // Left out are the publisher's own state, the root documents, the copies by digest, and
        // the manifest with its signature, which share the last prefix. A manifest cannot list
        // itself, since its digest would change with the entry.
        if (path.starts_with(".arvenhold-publish/") || path.starts_with("metadata/") || path.starts_with("by-hash/") ||
            path.starts_with("release.manifest"))
            continue;
        served[path] = core::sha256Hex(content);
    }
    std::map<std::string, std::string> listed;
    for (const core::ManifestFile& file : manifest.files) listed[file.path] = file.sha256;
    // Comparing the maps works in both directions: a served file that is not listed fails, and so
    // does an entry whose file is gone or has changed.
    EXPECT_EQ(listed, served);
}

// Once OUT_DIR is signed, a command that changes it signs the manifest
// again, with the key given once; without a key it writes nothing.
TEST_F(ManifestCommands, ASignedOutDirSignsEveryChangeOrRefusesIt) {
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    ASSERT_EQ(build().exitCode, 0);
    writeFile(scratch / "list1.txt", "custom\r\n");
    // Changes one file, so that the build at the end of the list really has a stream to replace
    // and not only a manifest to sign.
    writeFile(scratch / "client/readme.txt", "read me, second edition");
    // None of these commands is given a key or an origin; both must come from what build() left in
    // the output folder.
    const std::vector<std::vector<std::string>> changes = {
        {"version", out.string(), "2.0"},
        {"servers", out.string(), "2", "Aster", "Brume", "", ""},
        {"custom-lists", out.string(), (scratch / "list1.txt").string()},
        {"build", "--server", "1", (scratch / "client").string(), out.string()},
    };
    for (const auto& change : changes) {
        const ProgramResult result = runPublish(change);
        ASSERT_EQ(result.exitCode, 0) << change[0] << "\n" << result.output;
        // Checked after every single command, because a later one that signs correctly would cover
        // up an earlier one that did not.
        expectManifestCoversEveryServedFile(out, acceptPublished(rootNow(), ::time(nullptr)));
    }

    // An OUT_DIR signed before it remembered its key: no key, no change.
    fs::remove(out / ".arvenhold-publish/signing");
    writeFile(scratch / "Arvenhold.exe", "MZ successor");
    writeFile(scratch / "client/readme.txt", "read me, third edition");
    // Taken after the signing record is removed, so the comparison at the end sees only what the
    // refused commands did. The manifest is still there, which is why the folder goes on counting
    // as signed.
    const auto before = folderContent(out);
    const std::vector<std::vector<std::string>> refused = {
        {"version", out.string(), "3.0"},
        {"servers", out.string(), "1", "Aster", "", "", ""},
        {"custom-lists", out.string()},
        {"build", "--server", "1", (scratch / "client").string(), out.string()},
        {"release", out.string(), (scratch / "Arvenhold.exe").string(), "--key", key("successor"), "--version", "3.0"},
    };
    for (const auto& change : refused) {
        const ProgramResult result = runPublish(change);
        EXPECT_EQ(result.exitCode, 1) << change[0] << "\n" << result.output;
        EXPECT_NE(result.output.find("give --manifest-key KEYFILE"), std::string::npos) << result.output;
    }
    // One comparison after all five commands is enough: whatever any of them had written would
    // still be there.
    EXPECT_EQ(folderContent(out), before);
}

// The origin is named at the first signed publish and kept; another one is
// refused, never signed.
TEST_F(ManifestCommands, TheOriginIsRequiredOnceThenKept) {
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    const std::string client = (scratch / "client").string();
    // The key is given but no origin, and nothing has been published yet that could supply one.
    const ProgramResult unnamed =
        runPublish({"build", "--server", "1", "--manifest-key", key("manifest"), client, out.string()});
    EXPECT_EQ(unnamed.exitCode, 1);
    EXPECT_NE(unnamed.output.find("--origin HOST is required"), std::string::npos) << unnamed.output;
    EXPECT_FALSE(fs::exists(out / "patchlist_1"));

    ASSERT_EQ(build().exitCode, 0);
    const std::string signedText = readFile(out / "release.manifest");
    // Naming a different origin is refused instead of replacing the remembered one, and the signed
    // text must stay as it was.
    const ProgramResult other = runPublish(
        {"build", "--server", "1", "--manifest-key", key("manifest"), "--origin", "other.test", client, out.string()});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.output.find("--origin other.test differs from dl.test:8080"), std::string::npos) << other.output;
    EXPECT_EQ(readFile(out / "release.manifest"), signedText);

    // Neither key nor origin is given, so this succeeds only if the first signed build stored
    // both.
    ASSERT_EQ(runPublish({"manifest", out.string()}).exitCode, 0) << "the key and the origin are remembered";
    EXPECT_EQ(acceptPublished(rootNow(), ::time(nullptr)).origin, "dl.test:8080");
}

// A release is checked whole before its first byte is written: a key of
// another role, a successor key the root does not name, a public key.
TEST_F(ManifestCommands, ReleaseChecksItsKeyBeforeWritingAnything) {
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    ASSERT_EQ(build().exitCode, 0);
    // Made without --role, and still treated below as a successor key: it is refused for not being
    // the one the root names, not for its role.
    ASSERT_EQ(runPublish({"keygen", key("other-successor")}).exitCode, 0);
    writeFile(scratch / "Arvenhold.exe", "MZ successor");
    const auto release = [&](const std::string& keyFile) {
        return runPublish(
            {"release", out.string(), (scratch / "Arvenhold.exe").string(), "--key", keyFile, "--version", "1.1"});
    };
    // Every case must give its own reason. The first two keys are recognised by their role, the
    // third only by comparison with the root document, and the last by being the public half.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {key("manifest"), "is the manifest key, not the successor key"},
        {key("root"), "is the root key, not the successor key"},
        {key("other-successor"), "is not the Successor-Key of root version 1"},
        {key("successor") + ".pub", "is a public key"},
    };
    const auto before = folderContent(out);
    for (const auto& [keyFile, reason] : refused) {
        const ProgramResult result = release(keyFile);
        EXPECT_EQ(result.exitCode, 1) << keyFile;
        EXPECT_NE(result.output.find(reason), std::string::npos) << result.output;
        // The message must speak of the wrong key and not of file permissions, which would send
        // the operator after the wrong cause.
        EXPECT_EQ(result.output.find("chmod"), std::string::npos) << result.output;
        EXPECT_EQ(folderContent(out), before) << keyFile;
    }

    // A key file written before keys named their role is still read.
    const std::string headed = readFile(key("successor"));
    // Cuts off the first line, which names the role, and keeps the rest of the key file as it is.
    writeFile(scratch / "old-successor.key", headed.substr(headed.find('\n') + 1));
    // Gives the copy the same 0600 permissions that keygen sets on a secret key.
    fs::permissions(scratch / "old-successor.key", fs::perms::owner_read | fs::perms::owner_write);
    const ProgramResult released = release((scratch / "old-successor.key").string());
    ASSERT_EQ(released.exitCode, 0) << released.output;
    const core::ReleaseManifest manifest = acceptPublished(rootNow(), ::time(nullptr));
    ASSERT_TRUE(manifest.launcher);
    EXPECT_EQ(manifest.launcher->version, "1.1");
    // The successor, its signature and the version text are served files too, so all of them have
    // to be on the new manifest.
    expectManifestCoversEveryServedFile(out, manifest);

    // A release over an earlier one lists the new files only, not the
    // earlier ones kept aside while it was written.
    writeFile(scratch / "Arvenhold.exe", "MZ successor, second edition");
    const ProgramResult again = runPublish(
        {"release", out.string(), (scratch / "Arvenhold.exe").string(), "--key", key("successor"), "--version", "1.2"});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const core::ReleaseManifest second = acceptPublished(rootNow(), ::time(nullptr));
    ASSERT_TRUE(second.launcher);
    EXPECT_EQ(second.launcher->version, "1.2");
    // A file kept aside from the earlier release and left in the folder, or listed by mistake,
    // would make the two maps differ.
    expectManifestCoversEveryServedFile(out, second);
}

// A release whose manifest cannot be signed after its files are written is
// withdrawn whole: the version text, the successor and its signature are
// the earlier release's again (or gone, where there was none), as the
// manifest still says.
TEST_F(ManifestCommands, AReleaseThatCannotBeSignedIsWithdrawn) {
    // The two rounds need different things undone: files that must get their old content back, and
    // files that must disappear again.
    for (const bool earlierRelease : {true, false}) {
        SCOPED_TRACE(earlierRelease ? "over an earlier release" : "the first release");
        // Clears only the output folder; the keys lie beside it and are used again in the second
        // round.
        fs::remove_all(out);
        ASSERT_EQ(rotate("root", "").exitCode, 0);
        ASSERT_EQ(build().exitCode, 0);
        const auto release = [&](const std::string& bytes, const std::string& version) {
            writeFile(scratch / "Arvenhold.exe", bytes);
            return runPublish({"release", out.string(), (scratch / "Arvenhold.exe").string(), "--key", key("successor"),
                               "--version", version});
        };
        if (earlierRelease) {
            ASSERT_EQ(release("MZ first", "1.0").exitCode, 0);
        } else {
            // Without an earlier release there is still a version text to restore, while
            // new_version.new and its signature must be gone afterwards.
            ASSERT_EQ(runPublish({"version", out.string(), "1.0"}).exitCode, 0);
        }
        const std::string signedText = readFile(out / "release.manifest");
        // A file that does not exist is left out of the map, so a leftover file fails the
        // comparison as well as a changed one.
        const auto published = [&] {
            std::map<std::string, std::string> files;
            for (const char* name : {"Version.txt", "new_version.new", "new_version.new.sig"})
                if (fs::exists(out / name)) files[name] = readFile(out / name);
            return files;
        };
        const auto before = published();
        // by-hash/sha256 as a file: no copy can be placed, so signing fails.
        fs::rename(out / "by-hash", scratch / "by-hash-aside");
        writeFile(out / "by-hash/sha256", "in the way");

        const ProgramResult result = release("MZ second", "1.1");
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find("the release is withdrawn"), std::string::npos) << result.output;
        EXPECT_EQ(published(), before);
        // The old manifest stays in force, which is right only because the files it lists have
        // been put back.
        EXPECT_EQ(readFile(out / "release.manifest"), signedText);
        // Temporary files must not stay behind in the output folder either, where they would be
        // served without being listed.
        for (const auto& entry : fs::directory_iterator(out))
            EXPECT_EQ(entry.path().filename().string().find(".arvenhold-tmp"), std::string::npos) << entry.path();
        // The next round moves its own by-hash folder to this name, and a rename onto a folder
        // with files in it fails.
        fs::remove_all(scratch / "by-hash-aside");
    }
}

// The first rotation has no manifest to refresh: its hint names the command
// that signs the first one, and that command works.
TEST_F(ManifestCommands, TheFirstRotateHintsAtACommandThatWorks) {
    // One served file is enough for a first manifest, so this test needs no build.
    writeFile(out / "Version.txt", "1.0");
    const ProgramResult first = rotate("root", "");
    ASSERT_EQ(first.exitCode, 0);
    // A refresh signs an existing manifest again and would fail at this point, so the hint must
    // not mention it.
    EXPECT_EQ(first.output.find("refresh"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("arvenhold-publish manifest " + out.string() + " --manifest-key KEYFILE --origin HOST"),
              std::string::npos)
        << first.output;
    // Runs the command from the hint with a real key file and host in place of the two capital
    // words.
    ASSERT_EQ(
        runPublish({"manifest", out.string(), "--manifest-key", key("manifest"), "--origin", "dl.test:8080"}).exitCode,
        0);
    // The folder now has a manifest, so the same command must switch its hint to refresh.
    const ProgramResult second = rotate("root2", "root");
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find("arvenhold-publish refresh " + out.string()), std::string::npos) << second.output;
}

// prune keeps what the manifests served in the kept days list, and only
// that; --dry-run removes nothing.
TEST_F(ManifestCommands, PruneRemovesOnlyWhatNoRecentManifestLists) {
    ASSERT_EQ(rotate("root", "").exitCode, 0);
    ASSERT_EQ(build().exitCode, 0);
    // Read before the second build replaces it. Parsing without checking the signature will do,
    // since only the digests are wanted.
    const core::ReleaseManifest first = core::parseManifest(readFile(out / "release.manifest"));
    writeFile(scratch / "client/readme.txt", "read me, second edition");
    ASSERT_EQ(build().exitCode, 0);
    // Signs the second list once more, so the manifest in force is the third one, and the second
    // build's manifest lists the same files.
    ASSERT_EQ(runPublish({"refresh", out.string()}).exitCode, 0);
    const core::ReleaseManifest second = acceptPublished(rootNow(), ::time(nullptr));
    // The edit to readme.txt changed its stream and the patch list, so these two copies belong to
    // the first manifest alone. The stream of game.exe is the same in both and must survive.
    const std::string firstStream = core::byHashPath(first.find("patchlist_1/readme.txt.zip")->sha256);
    const std::string firstList = core::byHashPath(first.find("patchlist_1/patchlist.patchl")->sha256);

    const ProgramResult week = runPublish({"prune", out.string()});
    ASSERT_EQ(week.exitCode, 0) << week.output;
    EXPECT_TRUE(fs::exists(out / firstStream)) << "the first manifest was served within the week";

    // The second manifest replaced the first more than zero days ago once
    // the clock has moved on by a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto before = folderContent(out);
    // The dry run comes first, while the files it should name are still there, and the comparison
    // below shows that it touched nothing.
    const ProgramResult dry = runPublish({"prune", out.string(), "--keep-days", "0", "--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.output;
    EXPECT_NE(dry.output.find("would remove " + firstStream), std::string::npos) << dry.output;
    EXPECT_NE(dry.output.find("would remove " + firstList), std::string::npos) << dry.output;
    EXPECT_EQ(folderContent(out), before);

    // With zero days only the manifest in force protects its copies.
    const ProgramResult pruned = runPublish({"prune", out.string(), "--keep-days", "0"});
    ASSERT_EQ(pruned.exitCode, 0) << pruned.output;
    EXPECT_FALSE(fs::exists(out / firstStream));
    EXPECT_FALSE(fs::exists(out / firstList));
    // Walks the whole current manifest, which includes the copy of game.exe that the first
    // manifest listed too: a prune that removed everything from the old list would fail here.
    for (const core::ManifestFile& file : second.files)
        EXPECT_TRUE(fs::exists(out / core::byHashPath(file.sha256))) << file.path;
}

}  // namespace
}  // namespace arvenhold::publish::testing
