// The small service files: server list, version text, custom lists, and the
// signed launcher release with its key pair.
#include <gtest/gtest.h>

#include "selfupdate/SuccessorSignature.h"
#include <sodium.h>
#include <sys/stat.h>

#include "tests/publish/PublishTool.h"
#include "tests/publish/ScratchFiles.h"
#include "core/TextList.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;

// Each test gets a new folder. The out folder is only a path at first, and the tool has to create
// it. scratch must stay declared before out, whose initializer uses it.
class ServiceFiles : public ::testing::Test {
protected:
    ScratchFolder scratch;
    fs::path out = scratch / "out";
};

TEST_F(ServiceFiles, ServerListHoldsExactlyFiveLinesEvenWithAnEmptyLastName) {
    // The arguments after the folder are the server count and four names, which make the five
    // lines of the file. The empty fourth name must still produce its line, so the text ends in
    // two line breaks.
    ProgramResult result = runPublish({"servers", out.string(), "3", "Aster", "Brume", "Cinder", ""});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string text = readFile(out / "Settings.txt");
    EXPECT_EQ(text, "3\r\nAster\r\nBrume\r\nCinder\r\n\r\n");
    // The splitter must read the closing line break as the end of the empty fifth line, not as the
    // start of a sixth.
    EXPECT_EQ(core::splitTextIntoLines(text).size(), 5u);
}

TEST_F(ServiceFiles, ServerListRefusesWhatWouldBreakItsFiveLines) {
    // Refused in turn are a count above the four names, a count that is no number, and a name
    // whose line break would add a line.
    EXPECT_NE(runPublish({"servers", out.string(), "5", "a", "b", "c", "d"}).exitCode, 0);
    EXPECT_NE(runPublish({"servers", out.string(), "two", "a", "b", "c", "d"}).exitCode, 0);
    EXPECT_NE(runPublish({"servers", out.string(), "2", "a\nb", "b", "c", "d"}).exitCode, 0);
    // The folder is new, so a missing file shows that the refused calls wrote no list.
    EXPECT_FALSE(fs::exists(out / "Settings.txt"));
}

TEST_F(ServiceFiles, VersionTextIsWrittenExactlyAndRefusedWhenTheLauncherWouldMisreadIt) {
    ASSERT_EQ(runPublish({"version", out.string(), "1.2.0"}).exitCode, 0);
    EXPECT_EQ(readFile(out / "Version.txt"), "1.2.0");
    for (const char* bad : {"", "1.3\n", " 1.3", "1.3 ", "1.3 beta", "v1.3", "1..3"}) {
        EXPECT_NE(runPublish({"version", out.string(), bad}).exitCode, 0) << bad;
    }
    // The refused calls must leave the earlier version in place rather than empty or half
    // replaced.
    EXPECT_EQ(readFile(out / "Version.txt"), "1.2.0");
}

TEST_F(ServiceFiles, CustomListsAreCopiedOrLeftEmpty) {
    writeFile(scratch / "first.txt", "one\r\n");
    // Only the first of the three lists is given; the other two must still exist as empty files.
    ASSERT_EQ(runPublish({"custom-lists", out.string(), (scratch / "first.txt").string()}).exitCode, 0);
    EXPECT_EQ(readFile(out / "custom_patchlist1/list.patchl"), "one\r\n");
    EXPECT_EQ(readFile(out / "custom_patchlist2/list.patchl"), "");
    EXPECT_EQ(readFile(out / "custom_patchlist3/list.patchl"), "");
}

class LauncherRelease : public ::testing::Test {
protected:
    // sodium_init returns 1 when the library is already initialised, which happens from the second
    // test of a process on, so only negative values count as failure.
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }

    std::vector<unsigned char> publicKey() const {
        std::string hex = readFile(key.string() + ".pub");
        std::vector<unsigned char> bytes(crypto_sign_PUBLICKEYBYTES);
        std::size_t length = 0;
        EXPECT_EQ(hex.size(), 65u);
        EXPECT_EQ(sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), 64, nullptr, &length, nullptr), 0);
        return bytes;
    }

    ScratchFolder scratch;
    fs::path key = scratch / "release.key";
    fs::path out = scratch / "out";
};

TEST_F(LauncherRelease, KeygenKeepsTheSecretKeyPrivateAndShowsOnlyThePublicKey) {
    ProgramResult result = runPublish({"keygen", key.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    struct stat info {};
    ASSERT_EQ(::stat(key.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions to
    // compare.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string file = readFile(key);
    const std::string header = "arvenhold successor secret key\n";
    ASSERT_TRUE(file.starts_with(header)) << "the key file says what it is";
    const std::string secret = file.substr(header.size());
    // 128 hex digits for the 64 bytes of an Ed25519 secret key, plus the closing line break.
    EXPECT_EQ(secret.size(), 129u);
    // Only the first 64 digits are searched for, because the second half is the public key, which
    // the output is required to show.
    EXPECT_EQ(result.output.find(secret.substr(0, 64)), std::string::npos) << "the secret key must not be printed";
    const std::string publicHex = readFile(key.string() + ".pub").substr(0, 64);
    EXPECT_EQ(secret.substr(64, 64), publicHex) << "the secret key carries its public half";
    EXPECT_NE(result.output.find(publicHex), std::string::npos);
    EXPECT_NE(result.output.find("ARVENHOLD_UPDATE_PUBLIC_KEY"), std::string::npos);

    EXPECT_NE(runPublish({"keygen", key.string()}).exitCode, 0) << "an existing key is never overwritten";
    EXPECT_EQ(readFile(key), file);
}

TEST_F(LauncherRelease, ReleaseSignatureVerifiesWithThePublicKey) {
    ASSERT_EQ(runPublish({"keygen", key.string()}).exitCode, 0);
    const std::string program = randomBytes(300000, 11);
    writeFile(scratch / "Arvenhold.exe", program);

    ProgramResult result = runPublish(
        {"release", out.string(), (scratch / "Arvenhold.exe").string(), "--key", key.string(), "--version", "2.0.1"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(readFile(out / "new_version.new"), program);
    EXPECT_EQ(readFile(out / "Version.txt"), "2.0.1");
    const std::string signature = readFile(out / "new_version.new.sig");
    // The signature file holds the raw 64 bytes, not hex text.
    ASSERT_EQ(signature.size(), crypto_sign_BYTES);

    // The launcher's own check accepts it, and only for these bytes.
    std::string publicHex = readFile(scratch / "release.key.pub");
    // The public key file ends in a line break after its 64 digits, which must go before the text
    // is used as a key.
    if (!publicHex.empty()) publicHex.pop_back();
    EXPECT_TRUE(selfupdate::hasValidSignature(out / "new_version.new", signature, publicHex));
    std::string tampered = program;
    // Flipping a single bit keeps the size the same, so only the signature check can notice the
    // change.
    tampered[1000] ^= 1;
    writeFile(scratch / "tampered.exe", tampered);
    EXPECT_FALSE(selfupdate::hasValidSignature(scratch / "tampered.exe", signature, publicHex));
}

TEST_F(LauncherRelease, ReleaseRefusesAKeyFileOthersCanRead) {
    ASSERT_EQ(runPublish({"keygen", key.string()}).exitCode, 0);
    // Adds one bit to the 0600 that keygen sets, giving 0640; group read access alone must be
    // enough for the refusal.
    fs::permissions(key, fs::perms::group_read, fs::perm_options::add);
    writeFile(scratch / "Arvenhold.exe", "MZ");
    ProgramResult result = runPublish(
        {"release", out.string(), (scratch / "Arvenhold.exe").string(), "--key", key.string(), "--version", "2.0.1"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("chmod 600"), std::string::npos) << result.output;
    // The refusal must come before the version text is written, so that no new version is
    // announced without its signed program.
    EXPECT_FALSE(fs::exists(out / "Version.txt"));
}

}  // namespace
}  // namespace arvenhold::publish::testing
