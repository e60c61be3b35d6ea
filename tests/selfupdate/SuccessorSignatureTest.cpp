/*
 * Checks hasValidSignature and isUsablePublicKey with key pairs made afresh for each test. The
 * fixture writes the successor file, the tests sign its bytes in memory, and then the file, the
 * signature or the key is changed. All but the untouched combination must be refused.
 */
#include "selfupdate/SuccessorSignature.h"
#include "tests/selfupdate/SigningKey.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

namespace arvenhold::selfupdate {
namespace {

using testing::SigningKey;

class SuccessorSignatureTest : public ::testing::Test {
protected:
    void SetUp() override { testing::writeFile(file, content); }

    testing::TempDir dir;
    // Needs dir to be constructed first, so the two stay in this order.
    const std::filesystem::path file = dir.path() / "new_version.new";
    // The length is given because the text holds a NUL in third place; without it the string would
    // end after "MZ".
    const std::string content = std::string("MZ\0\x90 successor bytes", 21);
    SigningKey key;
};

TEST_F(SuccessorSignatureTest, AcceptsTheSignatureOfTheWholeFile) {
    EXPECT_TRUE(hasValidSignature(file, key.sign(content), key.publicKeyHex()));
    EXPECT_TRUE(hasValidSignature(file, key.sign(content), SigningKey::upperCase(key.publicKeyHex())));
}

// The check reads the file in pieces: a file of several pieces, with a last
// piece cut short, verifies; a plain Ed25519 signature over the same bytes
// (not over their prehash) does not.
TEST_F(SuccessorSignatureTest, ChecksThePrehashOfAFileOfManyPieces) {
    std::string large(3 * 65536 + 5, '\0');
    // i * 7 alone repeats every 256 bytes; adding i / 300 makes the blocks differ, so a piece
    // hashed twice or out of order changes the result.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 300);
    testing::writeFile(file, large);
    EXPECT_TRUE(hasValidSignature(file, key.sign(large), key.publicKeyHex()));
    EXPECT_FALSE(hasValidSignature(file, key.signWhole(large), key.publicKeyHex()));
}

TEST_F(SuccessorSignatureTest, RefusesAChangedFile) {
    std::string signature = key.sign(content);
    // One byte too many here, one too few below: both ends of the file count.
    testing::writeFile(file, content + "x");
    EXPECT_FALSE(hasValidSignature(file, signature, key.publicKeyHex()));
    testing::writeFile(file, content.substr(0, content.size() - 1));
    EXPECT_FALSE(hasValidSignature(file, signature, key.publicKeyHex()));
}

TEST_F(SuccessorSignatureTest, RefusesSignaturesThatDoNotFit) {
    const std::string good = key.sign(content);
    std::string flipped = good;
    // Changes a single bit and keeps the length at 64 bytes, so only the verification itself can
    // refuse it.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    SigningKey stranger;
    for (const std::string& signature :
         {flipped, good.substr(0, 63), good + '\0', std::string(), stranger.sign(content)}) {
        EXPECT_FALSE(hasValidSignature(file, signature, key.publicKeyHex())) << signature.size();
    }
}

TEST_F(SuccessorSignatureTest, NoUsableKeyAcceptsNothing) {
    const std::string signature = key.sign(content);
    const std::string hex = key.publicKeyHex();
    // A key is 64 hex digits. These have 0, 62 and 66 characters, then 64 with a wrong character
    // at the start and 64 with a space inside.
    for (const std::string& badKey : {std::string(), hex.substr(0, 62), hex + "00", "zz" + hex.substr(2),
                                      hex.substr(0, 31) + " " + hex.substr(32)}) {
        EXPECT_FALSE(hasValidSignature(file, signature, badKey)) << badKey;
        EXPECT_FALSE(isUsablePublicKey(badKey)) << badKey;
    }
    EXPECT_TRUE(isUsablePublicKey(hex));
}

TEST_F(SuccessorSignatureTest, RefusesAMissingFile) {
    EXPECT_FALSE(hasValidSignature(dir.path() / "absent", key.sign(content), key.publicKeyHex()));
}

}  // namespace
}  // namespace arvenhold::selfupdate
