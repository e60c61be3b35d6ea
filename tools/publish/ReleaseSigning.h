#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Ed25519.h"
#include "core/RootDocument.h"

namespace arvenhold::publish {

struct Release {
    std::string publicKeyHex;  // of the key that signed it
    std::uintmax_t successorBytes = 0;
};

// True when `signature` is the Ed25519ph signature of `file` by `publicKey`,
// as publishRelease makes it and launchers check it.
bool successorSignatureHolds(const std::filesystem::path& file, std::string_view signature,
                             const core::Ed25519PublicKey& publicKey);

// Publishes a launcher successor: OUT_DIR/new_version.new (the file as it
// is), OUT_DIR/new_version.new.sig (its 64-byte Ed25519ph signature: Ed25519
// over the SHA-512 prehash of the file, as libsodium's crypto_sign_init /
// update / final_create make it, signed from the staged copy by the key in
// `keyFile`, see KeyFiles.h) and, last, OUT_DIR/Version.txt (the version
// text), so no launcher sees the new version before its successor and
// signature exist. The key must be a successor key, and the Successor-Key of
// `root` when OUT_DIR is signed; a version text, key or successor that is
// refused writes nothing. Main thread of the tool; failures throw
// std::runtime_error or std::system_error naming the file.
Release publishRelease(const std::filesystem::path& outDir, const std::filesystem::path& successor,
                       const std::filesystem::path& keyFile, const std::string& version,
                       const std::optional<core::RootDocument>& root);

}  // namespace arvenhold::publish
