#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace arvenhold::core {

// Ed25519 through libsodium: the keys and detached signatures of the root
// documents, the release manifest and the launcher's successor. Any thread.

inline constexpr std::size_t ed25519PublicKeyBytes = 32;
inline constexpr std::size_t ed25519SecretKeyBytes = 64;
inline constexpr std::size_t ed25519SignatureBytes = 64;

using Ed25519PublicKey = std::array<unsigned char, ed25519PublicKeyBytes>;

// libsodium's 64-byte secret key (seed followed by public key), wiped when
// it goes out of scope.
struct Ed25519SecretKey {
    std::array<unsigned char, ed25519SecretKeyBytes> bytes{};
    Ed25519SecretKey() = default;
    Ed25519SecretKey(const Ed25519SecretKey&) = delete;
    Ed25519SecretKey& operator=(const Ed25519SecretKey&) = delete;
    ~Ed25519SecretKey();
};

// Makes a fresh key pair. Throws std::runtime_error when libsodium cannot start.
Ed25519PublicKey generateEd25519KeyPair(Ed25519SecretKey& secret);

// The public half a secret key carries, re-derived from its seed. Throws
// std::runtime_error when the stored half does not match (a damaged key).
Ed25519PublicKey publicKeyOf(const Ed25519SecretKey& secret);

// The 64-byte detached signature of `message`.
std::string signEd25519(std::string_view message, const Ed25519SecretKey& secret);

// False for a signature of another length or one that does not hold.
bool verifyEd25519(std::string_view message, std::string_view signature, const Ed25519PublicKey& key);

// Lower-case hexadecimal, as keys and digests are written in every file.
std::string lowerHex(const unsigned char* data, std::size_t size);
std::string lowerHex(std::string_view bytes);
// Exactly 2 * size lower-case hexadecimal digits into `out`; false otherwise.
bool parseLowerHex(std::string_view text, unsigned char* out, std::size_t size);
std::optional<Ed25519PublicKey> parsePublicKeyHex(std::string_view text);

}  // namespace arvenhold::core
