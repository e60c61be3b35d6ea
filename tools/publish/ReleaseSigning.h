#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The launcher release OUT_DIR serves before a new one is published (the
// successor, its signature and the version text), kept aside so that a
// release which cannot be completed is taken back whole: a launcher must
// never find the earlier version text beside another successor. The
// successor and its signature are kept as hard links (copies where links
// fail) under temporary names that no server hands out, the version text
// in memory. Main thread of the tool.
class EarlierRelease {
public:
    // Throws std::system_error when a file cannot be kept; nothing of the
    // new release is written yet then.
    explicit EarlierRelease(const std::filesystem::path& outDir);
    // Removes the kept copies (the new release stays).
    ~EarlierRelease();
    EarlierRelease(const EarlierRelease&) = delete;
    EarlierRelease& operator=(const EarlierRelease&) = delete;

    // Puts the earlier release back: the version text first, so that none
    // names the new successor, then the successor and its signature; what
    // did not exist before is removed. Throws std::system_error or
    // std::runtime_error naming the file that could not be put back.
    void restore();

private:
    struct Kept {
        std::filesystem::path target;
        std::optional<std::filesystem::path> copy;
    };
    std::filesystem::path outDir_;
    std::optional<std::string> versionText_;
    std::vector<Kept> files_;
};

}  // namespace arvenhold::publish
