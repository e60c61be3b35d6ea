#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/ReleaseManifest.h"
#include "core/RootDocument.h"

namespace arvenhold::publish {

// The signed side of a publish: root documents (metadata/root/N.root), the
// release manifest (release.manifest and release.manifest.sig) and the
// content-addressed copies (by-hash/sha256/<sha256>). Main thread of the
// tool; every failure throws std::runtime_error (or a filesystem error)
// naming the file, and nothing is signed that a launcher would refuse.

inline constexpr std::int64_t defaultManifestValidSeconds = 7 * 24 * 3600;

struct RotateOptions {
    std::filesystem::path outDir;
    std::filesystem::path newRootKey;                 // secret key file of the new root key
    std::optional<std::filesystem::path> oldRootKey;  // required unless no root exists yet
    std::filesystem::path manifestPublicKey;          // KEYFILE.pub of the manifest key
    std::filesystem::path successorPublicKey;         // KEYFILE.pub of the successor key
};

// Writes the next root document: 1.root signed by the new key alone when
// the folder holds none, otherwise N+1.root signed by the old key (which
// must be the Root-Key of N.root) and the new one. Returns its version.
std::uint64_t rotateRoot(const RotateOptions& options);

struct ManifestOptions {
    std::filesystem::path outDir;
    std::filesystem::path manifestKey;  // secret key file
    std::string origin;                 // the download host the launchers are configured with
    std::int64_t now = 0;               // seconds since the epoch
    std::int64_t validSeconds = defaultManifestValidSeconds;
};

// The manifest key that a command changing OUT_DIR signs with: `given`,
// else the one OUT_DIR remembers (SigningSettings.h). Nothing when neither
// exists and OUT_DIR holds no manifest: an unsigned publish. Throws when
// OUT_DIR holds a manifest and no key is known, so that nothing is served
// that the manifest does not cover.
std::optional<std::filesystem::path> manifestKeyFor(const std::filesystem::path& outDir,
                                                    const std::optional<std::filesystem::path>& given);

// The origin of the next signed publish: `given` when not empty, else the
// one OUT_DIR remembers (or its manifest names). Throws when none is known
// (the first signed publish needs --origin) or when `given` differs from
// the remembered one, naming both.
std::string originFor(const std::filesystem::path& outDir, const std::string& given);

// Throws unless the manifest key in `keyFile` is the one the newest root
// document of OUT_DIR names: checked before a build, so a build that could
// not be signed writes nothing.
void checkManifestKey(const std::filesystem::path& outDir, const std::filesystem::path& keyFile);

// Lists every file below OUT_DIR (except the publisher's state, the root
// documents, by-hash and the manifest itself) with its size and SHA-256,
// copies each into by-hash (a hard link where the file system allows), adds
// the Launcher line when Version.txt and new_version.new exist, and signs
// the manifest under the newest root. Its Sequence is the signing time in
// seconds, or one above the last Sequence when that is higher. OUT_DIR then
// remembers the key file and the origin.
core::ReleaseManifest writeReleaseManifest(const ManifestOptions& options);

// Signs the current manifest again with a new issue and expiry time and the
// next Sequence, under the newest root, without reading the files again.
// `origin` is ignored: the manifest keeps its own. OUT_DIR then remembers
// the key file.
core::ReleaseManifest refreshReleaseManifest(const ManifestOptions& options);

// The newest root document of OUT_DIR, when it holds one.
std::optional<core::RootDocument> newestRoot(const std::filesystem::path& outDir);

}  // namespace arvenhold::publish
