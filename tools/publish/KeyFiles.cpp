/*
 * Turns Ed25519 key pairs into hexadecimal key files and back. A new pair is written secret half
 * first, and the public half goes into a second file whose name is derived from the first. Reading
 * a secret key goes through a fixed buffer that is wiped once the digits are decoded.
 */
#include "tools/publish/KeyFiles.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "core/VersionText.h"
#include "platform/AtomicFile.h"
#include "platform/OwnerOnlyFile.h"
#include "tools/publish/FileHelpers.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t secretHexDigits = core::ed25519SecretKeyBytes * 2;

void writeSecretKeyFile(const fs::path& keyFile, const core::Ed25519SecretKey& key) {
    // Two characters more than the 128 digits: sodium_bin2hex ends its text with a NUL at index
    // 128, which the line feed then replaces, so 129 characters are written.
    std::array<char, secretHexDigits + 2> text{};
    sodium_bin2hex(text.data(), secretHexDigits + 1, key.bytes.data(), key.bytes.size());
    text[secretHexDigits] = '\n';
    try {
        platform::createOwnerOnlyFile(keyFile, text.data(), secretHexDigits + 1);
    } catch (const std::system_error& failure) {
        sodium_memzero(text.data(), text.size());
        throw std::system_error(failure.code(), "cannot write the key file " + keyFile.string() +
                                                    " (an existing key is never overwritten)");
    }
    sodium_memzero(text.data(), text.size());
}

}  // namespace

fs::path publicKeyFileFor(const fs::path& keyFile) {
    // Appends to the whole name instead of replacing an extension: root.key gives root.key.pub.
    fs::path file = keyFile;
    file += ".pub";
    return file;
}

std::string generateKeyPair(const fs::path& keyFile) {
    core::Ed25519SecretKey secretKey;
    const core::Ed25519PublicKey publicKey = core::generateEd25519KeyPair(secretKey);
    // The secret file comes first because its creation fails when the file exists; the public file
    // beside an existing key is then left untouched.
    writeSecretKeyFile(keyFile, secretKey);
    const std::string publicHex = core::lowerHex(publicKey.data(), publicKey.size());
    platform::writeFileAtomically(publicKeyFileFor(keyFile), publicHex + "\n");
    return publicHex;
}

void readSecretKey(const fs::path& keyFile, core::Ed25519SecretKey& key) {
    std::array<char, secretHexDigits + 2> text{};
    std::size_t n = 0;
    try {
        n = platform::readOwnerOnlyFile(keyFile, text.data(), text.size());
    } catch (...) {
        // A failed read may have left part of the key in the buffer.
        sodium_memzero(text.data(), text.size());
        throw;
    }
    std::size_t decoded = 0;
    // The buffer has room for 130 characters, so a file with anything after the line feed gives a
    // length other than 128 or 129 and is refused.
    const bool valid = (n == secretHexDigits || (n == secretHexDigits + 1 && text[secretHexDigits] == '\n')) &&
                       sodium_hex2bin(key.bytes.data(), key.bytes.size(), text.data(), secretHexDigits, nullptr,
                                      &decoded, nullptr) == 0 &&
                       decoded == key.bytes.size();
    sodium_memzero(text.data(), text.size());
    if (!valid) throw std::runtime_error("the key file " + keyFile.string() + " does not hold a secret key");
    // The returned key is dropped; the call is made for its check of the two halves.
    core::publicKeyOf(key);
}

core::Ed25519PublicKey readPublicKeyFile(const fs::path& file) {
    std::string text = readWholeFile(file);
    if (text.ends_with('\n')) text.pop_back();
    const auto key = core::parsePublicKeyHex(text);
    if (!key)
        throw std::runtime_error(file.string() + " does not hold a public key (64 lower-case hexadecimal digits)");
    return *key;
}

}  // namespace arvenhold::publish
