#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace arvenhold::publish {

// Key files. The secret key file holds libsodium's 64-byte Ed25519 secret
// key (the 32-byte seed followed by the 32-byte public key) written as 128
// lower-case hexadecimal digits and a line feed. It is created with mode
// 0600 and never overwritten; a secret key file that others may read is
// refused. KEYFILE.pub holds the 32-byte public key as 64 lower-case
// hexadecimal digits and a line feed: the launcher's build setting
// ARVENHOLD_UPDATE_PUBLIC_KEY.

// Makes a new key pair; returns the public key in hexadecimal.
std::string generateKeyPair(const std::filesystem::path& keyFile);

struct Release {
    std::string publicKeyHex;  // of the key that signed it
    std::uintmax_t successorBytes = 0;
};

// Publishes a launcher successor: OUT_DIR/new_version.new (the file as it
// is), OUT_DIR/new_version.new.sig (its 64-byte Ed25519ph signature: Ed25519
// over the SHA-512 prehash of the file, as libsodium's crypto_sign_init /
// update / final_create make it, signed from the published copy) and, last, OUT_DIR/Version.txt (the version text), so
// no launcher sees the new version before its successor and signature exist.
Release publishRelease(const std::filesystem::path& outDir, const std::filesystem::path& successor,
                       const std::filesystem::path& keyFile, const std::string& version);

}  // namespace arvenhold::publish
