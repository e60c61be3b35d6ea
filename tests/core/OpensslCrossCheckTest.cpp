/*
 * Runs the openssl program as a second, independent implementation of Ed25519 in both directions.
 * Keys, messages and signatures are handed over as files in a temporary folder that belongs to the
 * fixture. Public keys cross as DER, so the tests add or strip the fixed prefix around the raw
 * key. Each direction first needs a good signature to pass and then changes the message and
 * expects a refusal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Ed25519.h"
#include "core/ReleaseManifest.h"
#include "core/RootDocument.h"
#include "tests/common/TempDir.h"
#include "tests/core/ManifestFixture.h"
#include "tests/publish/RunProgram.h"

// Our signatures checked by OpenSSL and OpenSSL's by us, so that a fault in
// our signing cannot hide behind the same fault in our verifying.
namespace arvenhold::core {
namespace {

namespace fs = std::filesystem;
using publish::testing::runProgram;

// Binary mode keeps line ends as they are, which matters because a signature covers exact bytes.
// The temporary stream closes at the end of the statement, so the file is complete before openssl
// is started.
void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads raw bytes without skipping white space. A file that cannot be opened gives an empty
// string, which the size check or the signature check then catches.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The DER SubjectPublicKeyInfo of an Ed25519 key: a fixed 12-byte prefix
// (algorithm 1.3.101.112) followed by the raw 32-byte key.
using namespace std::string_view_literals;
// The sv suffix is needed: the prefix ends in a zero byte, and a view made from a plain C string
// would stop before it and be 11 bytes long.
constexpr std::string_view ed25519InfoPrefix = "\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00"sv;
constexpr const char* openssl = ARVENHOLD_OPENSSL_PROGRAM;

std::string subjectPublicKeyInfo(const Ed25519PublicKey& key) {
    return std::string(ed25519InfoPrefix) + std::string(reinterpret_cast<const char*>(key.data()), key.size());
}

class OpensslCrossCheck : public ::testing::Test {
protected:
    // Writes the same three files anew on each call, so one test may call it repeatedly. With
    // -rawin openssl takes the message itself and not a digest of it.
    bool opensslVerifies(const Ed25519PublicKey& key, std::string_view message, std::string_view signature) {
        writeFile(dir.path() / "key.der", subjectPublicKeyInfo(key));
        writeFile(dir.path() / "message", message);
        writeFile(dir.path() / "signature", signature);
        const auto result = runProgram(
            {openssl, "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey", (dir.path() / "key.der").string(),
             "-rawin", "-in", (dir.path() / "message").string(), "-sigfile", (dir.path() / "signature").string()});
        // A false result covers any failure of the program, not just a bad signature. The test
        // therefore first expects true with the same key and signature.
        return result.exitCode == 0 && result.output.find("Signature Verified Successfully") != std::string::npos;
    }

    testing::TempDir dir{"arvenhold-openssl"};
};

TEST_F(OpensslCrossCheck, OpensslAcceptsOurManifestAndRootSignaturesAndRefusesChangedBytes) {
    testing::TestKey manifestKey;
    const std::string manifest = serializeManifest(testing::sampleManifest());
    const std::string signature = signEd25519(manifest, *manifestKey.secret);
    EXPECT_TRUE(opensslVerifies(manifestKey.key, manifest, signature));
    std::string changed = manifest;
    // Flips one bit in the middle, leaving the length as it was.
    changed[changed.size() / 2] ^= 1;
    EXPECT_FALSE(opensslVerifies(manifestKey.key, changed, signature));

    testing::TestKey root;
    testing::TestPublisher publisher;
    publisher.makeFirstRoot(root);
    const RootDocument parsed = parseRootDocument(publisher.roots[1]);
    // Guards the access to signatures[0] below. The root key signs only the part before the
    // signature lines, so signedText is passed and not the whole document.
    ASSERT_EQ(parsed.signatures.size(), 1u);
    EXPECT_TRUE(opensslVerifies(root.key, parsed.signedText, parsed.signatures[0].bytes));
}

TEST_F(OpensslCrossCheck, WeAcceptOpensslSignaturesAndRefuseChangedBytes) {
    const fs::path secret = dir.path() / "openssl.pem";
    ASSERT_EQ(runProgram({openssl, "genpkey", "-algorithm", "ed25519", "-out", secret.string()}).exitCode, 0);
    ASSERT_EQ(runProgram({openssl, "pkey", "-in", secret.string(), "-pubout", "-outform", "DER", "-out",
                          (dir.path() / "public.der").string()})
                  .exitCode,
              0);
    const std::string info = readFile(dir.path() / "public.der");
    // 12 + 32 = 44 bytes. Both checks must come before the copy, which would run past the end of
    // the 32-byte key if the file were longer.
    ASSERT_EQ(info.size(), ed25519InfoPrefix.size() + ed25519PublicKeyBytes);
    ASSERT_TRUE(info.starts_with(ed25519InfoPrefix));
    Ed25519PublicKey key{};
    std::copy(info.begin() + static_cast<long>(ed25519InfoPrefix.size()), info.end(), key.begin());

    const std::string manifest = serializeManifest(testing::sampleManifest());
    writeFile(dir.path() / "message", manifest);
    ASSERT_EQ(runProgram({openssl, "pkeyutl", "-sign", "-inkey", secret.string(), "-rawin", "-in",
                          (dir.path() / "message").string(), "-out", (dir.path() / "signature").string()})
                  .exitCode,
              0);
    const std::string signature = readFile(dir.path() / "signature");
    EXPECT_TRUE(verifyEd25519(manifest, signature, key));
    EXPECT_FALSE(verifyEd25519(manifest + "\n", signature, key));
}

}  // namespace
}  // namespace arvenhold::core
