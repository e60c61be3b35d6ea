#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Ed25519.h"
#include "core/ReleaseManifest.h"
#include "core/RootDocument.h"

namespace arvenhold::platform {
class HttpClient;
}

namespace arvenhold::core {

// A refused release: a root chain that does not hold, a manifest that is
// missing, forged, replayed, made for another host or expired, a file that
// is not listed or whose content differs from its listing, a successor
// that is not listed or not newer. `expired` marks the one case that the
// status line tells apart (the player's clock is the likeliest cause).
struct TrustRefused : std::runtime_error {
    explicit TrustRefused(const std::string& message, bool expired = false)
        : std::runtime_error(message), expired(expired) {}
    bool expired;
};

// Where a launcher's trust comes from: the root key built in (or given with
// --trust-root), the download host it is configured with, the folder that
// keeps the trusted root and manifest of each host, and the run's start.
struct TrustSettings {
    Ed25519PublicKey rootKey{};
    std::string origin;
    std::filesystem::path stateFolder;
    std::int64_t runStart = 0;  // seconds since the epoch
};

struct ReadableRelease;

// The release manifest of one run, believed only after every check passed.
// Worker threads (and the window's start-up, which blocks for it); one
// object per run. Every method throws TrustRefused for
// a refusal and lets platform::HttpError through for a failed transfer.
class TrustedRelease {
public:
    // Walks the root documents from the stored root (or from the one of the
    // trusted key), fetches release.manifest and its signature (capped),
    // accepts the manifest, and only then stores root and manifest in one
    // atomic write, per host and root key.
    static TrustedRelease establish(platform::HttpClient& http, const TrustSettings& settings);
    // As establish, except that a manifest whose only fault is its expiry is
    // returned too, marked expired, and then nothing is stored. Such a
    // manifest is authentic (trusted key, this host, not replayed), only
    // old: read with it what is only shown, such as the server list, never
    // what is installed or run.
    static ReadableRelease establishForReading(platform::HttpClient& http, const TrustSettings& settings);

    const ReleaseManifest& manifest() const { return manifest_; }
    const RootDocument& root() const { return root_; }

    // A listed text fetched by its hash from by-hash, never more bytes than
    // listed, its SHA-256 checked. `url` is the address the caller would
    // fetch unsigned ("http://host/patchlist_1//patchlist.patchl"); it names
    // the listing. `maxBytes` is the cap of that kind of text
    // (core/FetchLimits.h): a listing above it is refused before anything
    // is fetched, whatever size the manifest names.
    std::string fetchText(platform::HttpClient& http, std::string_view url, std::size_t maxBytes) const;

    // The listing of the stream the caller would fetch unsigned from `url`,
    // to be fetched by its hash (update/transfer/ListedStream) and unpacked to no more
    // and no fewer than its unpacked bytes. Throws TrustRefused when the
    // manifest does not list it, or lists it without its unpacked size.
    const ManifestFile& listedStream(std::string_view url) const;

    // The listed successor when its version is above `runningVersion`;
    // nothing when the manifest lists none or one not newer.
    std::optional<ManifestLauncher> newerSuccessor(std::string_view runningVersion) const;
    // Throws unless a successor of `bytes` bytes and this SHA-256 is the one
    // the manifest lists.
    void checkSuccessorContent(std::uint64_t bytes, const std::string& sha256) const;
    // The key that signs successors under the trusted root.
    const Ed25519PublicKey& successorKey() const { return root_.successorKey; }

private:
    TrustedRelease(RootDocument root, ReleaseManifest manifest, std::string origin);
    static ReadableRelease believe(platform::HttpClient& http, const TrustSettings& settings, bool allowExpired);
    const ManifestFile& listing(std::string_view url) const;

    RootDocument root_;
    ReleaseManifest manifest_;
    std::string origin_;
};

// A release believed for reading: `expired` tells that its manifest's time
// was over at the run's start (and so it was not stored).
struct ReadableRelease {
    TrustedRelease release;
    bool expired = false;
};

// The trust of a run that starts now, kept in the platform's state folder:
// nothing when `rootKeyHex` is empty (unsigned publishes are used as
// before). Throws TrustRefused for a key that is not 64 lower-case hex digits.
std::optional<TrustSettings> trustSettingsFor(std::string_view rootKeyHex, std::string origin);

// The path a manifest lists for `url` on `origin`: "http://origin/a//b\c"
// gives "a/b/c" (backslashes become slashes as the HTTP client sends them,
// doubled slashes collapse). Nothing for a URL on another host.
std::optional<std::string> manifestPathOf(std::string_view url, std::string_view origin);

}  // namespace arvenhold::core
