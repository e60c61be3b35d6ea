#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arvenhold::core {

// The release manifest, release.manifest on the download host with its
// 64-byte detached Ed25519 signature in release.manifest.sig. Exact text
// (every line ends in one line feed):
//
//   Arvenhold-Manifest: 1
//   Origin: <download host, "name" or "name:port">
//   Root-Version: <version of the root document whose Manifest-Key signs it>
//   Sequence: <grows with every publish and every refresh, from 1>
//   Issued: YYYY-MM-DDTHH:MM:SSZ
//   Expires: YYYY-MM-DDTHH:MM:SSZ
//   Launcher: <bytes> <sha256> <version text>     (only when a successor is published)
//   File: <bytes> <sha256> <path>                 (a list or any other published file)
//   Stream: <bytes> <sha256> <unpacked bytes> <path>   (a compressed stream)
//
// File and Stream lines together hold one line a file, paths in ascending
// byte order. A path is relative to the host's root with "/" between
// components, such as "patchlist_1/system/game.exe.zip"; the content also
// lies under "by-hash/sha256/<sha256>". Digests are 64 lower-case
// hexadecimal digits.
//
// A Stream line is a file that launchers unpack: its unpacked bytes bound
// the unpack (one byte more, or an end short of them, fails the file before
// the disk fills). Launchers unpack only streams listed on a Stream line; a
// manifest written before Stream lines existed (streams on File lines) is
// still read, so that refresh keeps working, but its streams are refused
// until `arvenhold-publish manifest` lists them again.
struct ManifestFile {
    std::string path;
    std::uint64_t bytes = 0;
    std::string sha256;
    // Set for a Stream line: the size of the file it unpacks to.
    std::optional<std::uint64_t> unpackedBytes{};

    bool operator==(const ManifestFile&) const = default;
};

struct ManifestLauncher {
    std::string version;
    std::uint64_t bytes = 0;
    std::string sha256;

    bool operator==(const ManifestLauncher&) const = default;
};

struct ReleaseManifest {
    std::string origin;
    std::uint64_t rootVersion = 0;
    std::uint64_t sequence = 0;
    std::int64_t issued = 0;  // seconds since the epoch, UTC
    std::int64_t expires = 0;
    std::optional<ManifestLauncher> launcher;
    std::vector<ManifestFile> files;  // ascending by path

    // The listed file at `path`, or null.
    const ManifestFile* find(std::string_view path) const;
    bool operator==(const ReleaseManifest&) const = default;
};

inline constexpr int manifestFormatVersion = 1;
inline constexpr std::string_view manifestName = "release.manifest";
inline constexpr std::string_view manifestSignatureName = "release.manifest.sig";
inline constexpr std::string_view byHashFolder = "by-hash/sha256";
// A client of a hundred thousand files lists in about 12 MiB.
inline constexpr std::size_t maxManifestBytes = 32u << 20;

// "by-hash/sha256/<sha256>".
std::string byHashPath(std::string_view sha256);

// The exact text above. Throws DocumentFormatError when the manifest could
// not be read back as it is (files out of order, a path or version that
// breaks the format).
std::string serializeManifest(const ReleaseManifest& manifest);

// Throws DocumentFormatError for anything but the exact text above within
// maxManifestBytes.
ReleaseManifest parseManifest(std::string_view text);

}  // namespace arvenhold::core
