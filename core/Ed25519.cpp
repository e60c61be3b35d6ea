/*
 * Wraps libsodium's Ed25519 calls and converts bytes to and from lower-case hexadecimal text. The
 * functions that make keys, sign or verify start the library themselves, so callers need no set-up
 * step. Signatures travel as raw bytes in a string, while the hexadecimal helpers serve keys and
 * digests and need no library start.
 */
#include "core/Ed25519.h"

#include <sodium.h>

#include <stdexcept>

namespace arvenhold::core {

namespace {

// sodium_init returns 1 when the library is already running, so only a negative result is a
// failure and repeated calls are harmless.
void startSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// Upper-case digits give -1 too, so each byte has exactly one accepted spelling.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// sodium_memzero is not optimised away, as a plain memset on a dying object may be.
Ed25519SecretKey::~Ed25519SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }

Ed25519PublicKey generateEd25519KeyPair(Ed25519SecretKey& secret) {
    startSodium();
    Ed25519PublicKey key{};
    crypto_sign_keypair(key.data(), secret.bytes.data());
    return key;
}

Ed25519PublicKey publicKeyOf(const Ed25519SecretKey& secret) {
    startSodium();
    Ed25519PublicKey derived{};
    Ed25519SecretKey rebuilt;
    // The seed call reads only the first 32 bytes of the secret and writes a full 64-byte key,
    // seed first. The seed halves therefore agree, and a difference below can only lie in the
    // public half. The rebuilt secret is wiped by its destructor, also when this throws.
    crypto_sign_seed_keypair(derived.data(), rebuilt.bytes.data(), secret.bytes.data());
    if (sodium_memcmp(rebuilt.bytes.data(), secret.bytes.data(), secret.bytes.size()) != 0) {
        throw std::runtime_error("the secret key is damaged (its public half does not match its seed)");
    }
    return derived;
}

std::string signEd25519(std::string_view message, const Ed25519SecretKey& secret) {
    startSodium();
    std::string signature(ed25519SignatureBytes, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret.bytes.data());
    return signature;
}

bool verifyEd25519(std::string_view message, std::string_view signature, const Ed25519PublicKey& key) {
    startSodium();
    // libsodium takes no signature length and reads 64 bytes, so a shorter one must be turned away
    // before the call.
    if (signature.size() != ed25519SignatureBytes) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       key.data()) == 0;
}

std::string lowerHex(const unsigned char* data, std::size_t size) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0xf];
    }
    return text;
}

std::string lowerHex(std::string_view bytes) {
    return lowerHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool parseLowerHex(std::string_view text, unsigned char* out, std::size_t size) {
    if (text.size() != size * 2) return false;
    for (std::size_t i = 0; i < size; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // For "af" the digits are 10 and 15, giving 10 * 16 + 15 = 175. A bad digit further on
        // leaves the earlier bytes already written to the output.
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

std::optional<Ed25519PublicKey> parsePublicKeyHex(std::string_view text) {
    Ed25519PublicKey key{};
    if (!parseLowerHex(text, key.data(), key.size())) return std::nullopt;
    return key;
}

}  // namespace arvenhold::core
