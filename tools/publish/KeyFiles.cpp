/*
 * Writes and reads the text form of Ed25519 keys, binding a secret key to a role through its
 * header line. Generating a pair writes the secret file first and the public one after it. Reading
 * goes the other way: the text is loaded into a local buffer, the header and digits are checked,
 * and the buffer is wiped before the outcome is reported. A public key given by mistake is
 * recognised both when the file's permissions are refused and when its content fails to parse.
 */
#include "tools/publish/KeyFiles.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/VersionText.h"
#include "platform/AtomicFile.h"
#include "platform/OwnerOnlyFile.h"
#include "tools/publish/FileHelpers.h"

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t secretHexDigits = core::ed25519SecretKeyBytes * 2;
constexpr std::size_t publicHexDigits = core::ed25519PublicKeyBytes * 2;
// Both the writer and the reader use these two pieces. If they change, files with the old header
// count as headerless, and their length then no longer fits.
constexpr std::string_view headerStart = "arvenhold ";
constexpr std::string_view headerEnd = " secret key\n";
// The longest header ("arvenhold successor secret key\n") and the digits.
constexpr std::size_t longestKeyFile = 64 + secretHexDigits + 1;

std::string headerFor(KeyRole role) {
    return std::string(headerStart) + std::string(roleName(role)) + std::string(headerEnd);
}

void writeSecretKeyFile(const fs::path& keyFile, KeyRole role, const core::Ed25519SecretKey& key) {
    const std::string header = headerFor(role);
    // Two bytes beyond the digits: one for the line feed and one spare. For "root" the header has
    // 26 bytes, so 156 are allocated and 155 written.
    std::vector<char> text(header.size() + secretHexDigits + 2);
    std::memcpy(text.data(), header.data(), header.size());
    char* digits = text.data() + header.size();
    sodium_bin2hex(digits, secretHexDigits + 1, key.bytes.data(), key.bytes.size());
    // Replaces the terminating zero that sodium_bin2hex puts after the digits.
    digits[secretHexDigits] = '\n';
    try {
        platform::createOwnerOnlyFile(keyFile, text.data(), header.size() + secretHexDigits + 1);
    } catch (const std::system_error& failure) {
        sodium_memzero(text.data(), text.size());
        throw std::system_error(failure.code(), "cannot write the key file " + keyFile.string() +
                                                    " (an existing key is never overwritten)");
    }
    sodium_memzero(text.data(), text.size());
}

// True when `text` is one public key line: what KEYFILE.pub holds.
bool isPublicKeyText(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    return text.size() == publicHexDigits && core::parsePublicKeyHex(text).has_value();
}

[[noreturn]] void refusePublicKey(const fs::path& keyFile) {
    throw std::runtime_error(keyFile.string() +
                             " is a public key; give the secret key file (the same name without .pub)");
}

// A key file that others may read is refused before its content is looked
// at; a public key given in its place gets the reason that fits.
std::size_t readKeyFile(const fs::path& keyFile, char* buffer, std::size_t size) {
    try {
        return platform::readOwnerOnlyFile(keyFile, buffer, size);
    } catch (const platform::FileNotOwnerOnly&) {
        std::error_code error;
        // The size is checked first so that a large file is not loaded just to choose a message.
        // At most 65 bytes can be a public key line.
        if (fs::file_size(keyFile, error) <= publicHexDigits + 1 && !error && isPublicKeyText(readWholeFile(keyFile)))
            refusePublicKey(keyFile);
        // Anything else keeps the original refusal over its permissions.
        throw;
    }
}

}  // namespace

std::string_view roleName(KeyRole role) {
    switch (role) {
        case KeyRole::root:
            return "root";
        case KeyRole::manifest:
            return "manifest";
        case KeyRole::successor:
            break;
    }
    // Reached by `successor`. A role added without its own case would be given this name too.
    return "successor";
}

std::optional<KeyRole> roleNamed(std::string_view name) {
    // Compares against roleName(), so the spelling lives in one place, but a new role must also be
    // added to this list.
    for (KeyRole role : {KeyRole::root, KeyRole::manifest, KeyRole::successor})
        if (roleName(role) == name) return role;
    return std::nullopt;
}

fs::path publicKeyFileFor(const fs::path& keyFile) {
    fs::path file = keyFile;
    // Appends instead of replacing an extension: "root.key" becomes "root.key.pub".
    file += ".pub";
    return file;
}

std::string generateKeyPair(const fs::path& keyFile, KeyRole role) {
    core::Ed25519SecretKey secretKey;
    const core::Ed25519PublicKey publicKey = core::generateEd25519KeyPair(secretKey);
    // Comes before the public file because it throws when the key file exists, which leaves the
    // public half of the existing key untouched.
    writeSecretKeyFile(keyFile, role, secretKey);
    const std::string publicHex = core::lowerHex(publicKey.data(), publicKey.size());
    platform::writeFileAtomically(publicKeyFileFor(keyFile), publicHex + "\n");
    return publicHex;
}

// `key` is filled before the role is compared, so a caller may use it only after a normal return.
void readSecretKey(const fs::path& keyFile, KeyRole expected, core::Ed25519SecretKey& key) {
    std::array<char, longestKeyFile + 1> text{};
    std::size_t n = 0;
    try {
        n = readKeyFile(keyFile, text.data(), text.size());
    } catch (...) {
        // A failed read may have left part of the key in the buffer.
        sodium_memzero(text.data(), text.size());
        throw;
    }
    const std::string_view content(text.data(), n);
    // Stays empty for a file without a header, whose digits then start at 0.
    std::optional<KeyRole> role;
    std::size_t digitsAt = 0;
    if (content.starts_with(headerStart)) {
        const std::size_t end = content.find(headerEnd);
        if (end != std::string_view::npos) {
            role = roleNamed(content.substr(headerStart.size(), end - headerStart.size()));
            digitsAt = end + headerEnd.size();
        }
        if (!role) {
            sodium_memzero(text.data(), text.size());
            throw std::runtime_error("the key file " + keyFile.string() + " has a header naming no known role");
        }
    }
    // For a "root" file of 155 bytes the digits start at 26, which leaves 129: 128 digits and the
    // line feed. Any other count is refused, so nothing may follow the key.
    const std::size_t digits = n - digitsAt;
    std::size_t decoded = 0;
    const bool valid =
        (digits == secretHexDigits || (digits == secretHexDigits + 1 && content[digitsAt + secretHexDigits] == '\n')) &&
        sodium_hex2bin(key.bytes.data(), key.bytes.size(), text.data() + digitsAt, secretHexDigits, nullptr, &decoded,
                       nullptr) == 0 &&
        decoded == key.bytes.size();
    // Must be worked out before the wipe below, since `content` is a view into `text`.
    const bool publicKey = !valid && !role && isPublicKeyText(content);
    sodium_memzero(text.data(), text.size());
    if (publicKey) refusePublicKey(keyFile);
    if (!valid) throw std::runtime_error("the key file " + keyFile.string() + " does not hold a secret key");
    // A file without a header passes for whichever role is expected. On a mismatch the key already
    // decoded into the caller's object is wiped.
    if (role && *role != expected) {
        sodium_memzero(key.bytes.data(), key.bytes.size());
        throw std::runtime_error(keyFile.string() + " is the " + std::string(roleName(*role)) + " key, not the " +
                                 std::string(roleName(expected)) + " key");
    }
    // Called for its check of the two halves of the key; the result is not used.
    core::publicKeyOf(key);
}

core::Ed25519PublicKey readPublicKeyFile(const fs::path& file) {
    std::string text = readWholeFile(file);
    // Drops a single line feed; whatever else surrounds the digits is left for the parser to
    // judge.
    if (text.ends_with('\n')) text.pop_back();
    const auto key = core::parsePublicKeyHex(text);
    if (!key)
        throw std::runtime_error(file.string() + " does not hold a public key (64 lower-case hexadecimal digits)");
    return *key;
}

}  // namespace arvenhold::publish
