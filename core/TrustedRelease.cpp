/*
 * Establishes which release a host publishes and checks files against it. Belief starts from the
 * stored root, or else from the configured key, climbs to the newest root, and then has the
 * manifest accepted under that root. An accepted, unexpired manifest is stored with its root, and
 * the next run starts from both. The resulting object answers later questions from its manifest
 * alone: whether a URL is listed, what its content must hash to, and whether a newer launcher
 * exists. Refusals surface as TrustRefused, whereas transfer failures mostly keep their own
 * exception type.
 */
#include "core/TrustedRelease.h"

#include "core/FieldLines.h"
#include "core/ManifestAcceptance.h"
#include "core/RootChain.h"
#include "core/Sha256.h"
#include "core/UtcTimeText.h"
#include "core/VersionOrder.h"
#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/StateFolder.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace arvenhold::core {

namespace fs = std::filesystem;

namespace {

// The first line of a manifest starts with this, which makes it the marker that separates root
// from manifest in the stored file.
constexpr std::string_view manifestStart = "Arvenhold-Manifest: ";

std::string urlOn(std::string_view origin, std::string_view path) {
    return "http://" + std::string(origin) + "/" + std::string(path);
}

// A GET that stops as soon as the answer would exceed `cap` bytes. A
// failure is logged with the document's own URL (the run only knows the
// list it was after) and passed on; a 404 is not logged, since it ends
// every walk of the root chain.
std::string getCapped(platform::HttpClient& http, const std::string& url, std::size_t cap) {
    std::string body;
    try {
        http.Get(url, [&](const char* data, std::size_t size) {
            // Checked before the append, so the body never grows past the cap whatever length the
            // host announces.
            if (body.size() + size > cap) throw TrustRefused(url + " is larger than " + std::to_string(cap) + " bytes");
            body.append(data, size);
        });
    } catch (const platform::HttpProtocolError& error) {
        if (error.status() != 404) platform::logCurrentException("trust fetch", {}, url);
        throw;
    } catch (...) {
        platform::logCurrentException("trust fetch", {}, url);
        throw;
    }
    return body;
}

// The stored trust of one host and root key: the root document followed by
// the manifest, in one file so that both change together.
fs::path trustFile(const TrustSettings& settings) {
    // An origin may carry a port, and these characters cannot stand in a file name on every
    // system: "host:8080" becomes "host_8080-", then 16 hexadecimal digits of the key and
    // ".trust". A different root key thus normally gets a file of its own.
    std::string name = settings.origin;
    for (char& c : name) {
        if (c == ':' || c == '/' || c == '\\') c = '_';
    }
    return settings.stateFolder / "trust" / (name + "-" + lowerHex(settings.rootKey.data(), 8) + ".trust");
}

// A manifest is never present without a root: if the root part does not parse, both stay empty.
struct StoredTrust {
    std::optional<RootDocument> root;
    std::optional<std::string> manifest;
};

// What was stored after an earlier accepted run. A damaged file is logged
// and trusts nothing, so the walk starts again at the trusted key.
StoredTrust readStoredTrust(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::size_t split = text.find(manifestStart);
    try {
        StoredTrust stored;
        // Without the marker, split is npos, so substr takes the whole text as the root document
        // and no manifest is set.
        stored.root = parseRootDocument(std::string_view(text).substr(0, split));
        if (split != std::string::npos) stored.manifest = text.substr(split);
        return stored;
    } catch (const DocumentFormatError&) {
        platform::Failure failure{"read the stored trust", file.string()};
        platform::describeCurrentException(failure);
        platform::logFailure(failure);
        return {};
    }
}

RootDocument newestRoot(platform::HttpClient& http, const TrustSettings& settings, const StoredTrust& stored) {
    const RootFetch fetch = [&](std::uint64_t version) -> std::optional<std::string> {
        try {
            return getCapped(http, urlOn(settings.origin, rootDocumentPath(version)), maxRootDocumentBytes);
        } catch (const platform::HttpProtocolError& error) {
            // A 404 is the normal end of the chain and becomes "no document". Every other failure
            // must pass through, or an outage would look like the newest root had been reached.
            if (error.status() == 404) return std::nullopt;
            throw;
        }
    };
    try {
        // With a stored root the walk resumes at its version, so a root stored at version 5 makes
        // 6 the first one fetched. The search from version 1 happens only when nothing usable is
        // stored.
        return walkRootChain(stored.root ? *stored.root : findAnchorRoot(settings.rootKey, fetch), fetch);
    } catch (const RootChainError& error) {
        throw TrustRefused(error.what());
    }
}

// Compares both size and hash with the listing. The caller measures the content, so the same check
// serves a body in memory and a file downloaded elsewhere.
void checkContent(const ManifestFile& listed, std::uint64_t bytes, const std::string& sha256) {
    if (bytes != listed.bytes || sha256 != listed.sha256) {
        throw TrustRefused(listed.path + " differs from the release manifest");
    }
}

}  // namespace

TrustedRelease::TrustedRelease(RootDocument root, ReleaseManifest manifest, std::string origin)
    : root_(std::move(root)), manifest_(std::move(manifest)), origin_(std::move(origin)) {}

TrustedRelease TrustedRelease::establish(platform::HttpClient& http, const TrustSettings& settings) {
    // The expired flag can be dropped because belief without allowExpired refuses an expired
    // manifest.
    return believe(http, settings, false).release;
}

ReadableRelease TrustedRelease::establishForReading(platform::HttpClient& http, const TrustSettings& settings) {
    return believe(http, settings, true);
}

// The order matters: the manifest is judged against the newest root, so a manifest key replaced by
// a later root no longer counts. Nothing is written until acceptance has succeeded, which leaves
// the earlier stored trust in place after a refusal.
ReadableRelease TrustedRelease::believe(platform::HttpClient& http, const TrustSettings& settings, bool allowExpired) {
    const fs::path file = trustFile(settings);
    const StoredTrust stored = readStoredTrust(file);
    RootDocument root = newestRoot(http, settings, stored);
    const std::string text = getCapped(http, urlOn(settings.origin, manifestName), maxManifestBytes);
    std::string signature;
    try {
        // On an HTTP protocol error the signature stays empty and acceptManifest decides; other
        // failures, such as a lost connection, leave this method.
        signature = getCapped(http, urlOn(settings.origin, manifestSignatureName), ed25519SignatureBytes);
    } catch (const platform::HttpProtocolError&) {
        // A missing signature is a forged manifest, not a network failure.
    }
    ReleaseManifest manifest;
    try {
        manifest =
            acceptManifest(text, signature, {root, settings.origin, settings.runStart, stored.manifest, allowExpired});
    } catch (const ManifestRefused& refused) {
        // The second argument lets callers tell an expired manifest from the other refusals.
        throw TrustRefused(refused.what(), refused.reason == ManifestRefusal::expired);
    }
    // Only a manifest that passed every check, its expiry included, is kept.
    const bool expired = hasExpired(manifest, settings.runStart);
    if (!expired) {
        // Rebuilds the root document in its exact text format, with signatures in their parsed
        // order, because readStoredTrust runs it through the same strict parser. The manifest
        // follows as received, so its opening marker still marks the split.
        std::string trust = std::string(root.signedText);
        for (const RootDocument::Signature& s : root.signatures) {
            trust += "Signature: " + lowerHex(s.key.data(), s.key.size()) + " " + lowerHex(s.bytes) + "\n";
        }
        platform::writeFileAtomically(file, trust + text, 0600);
    }
    // The root and manifest are moved away only here, after the stored text has been built from
    // them.
    return {TrustedRelease(std::move(root), std::move(manifest), settings.origin), expired};
}

const ManifestFile& TrustedRelease::listing(std::string_view url) const {
    const std::optional<std::string> path = manifestPathOf(url, origin_);
    // A URL outside this origin has no path and is refused just like an unlisted file.
    const ManifestFile* listed = path ? manifest_.find(*path) : nullptr;
    if (!listed) throw TrustRefused(std::string(url) + " is not listed in the release manifest");
    return *listed;
}

const ManifestFile& TrustedRelease::listedStream(std::string_view url) const {
    const ManifestFile& listed = listing(url);
    // For callers that unpack while downloading and need the unpacked size as a limit beforehand.
    if (!listed.unpackedBytes) throw TrustRefused(listed.path + " is listed without its unpacked size");
    return listed;
}

std::string TrustedRelease::fetchText(platform::HttpClient& http, std::string_view url, std::size_t maxBytes) const {
    const ManifestFile& listed = listing(url);
    // Refuses by the listed size before any request is made.
    if (listed.bytes > maxBytes) {
        throw TrustRefused(listed.path + " is listed at " + std::to_string(listed.bytes) + " bytes, more than the " +
                           std::to_string(maxBytes) + " bytes such a list may have");
    }
    // The file is requested by its hash, not by its public path, and capped at the listed size. A
    // longer answer is cut off during the transfer, and a shorter or altered one fails
    // checkContent.
    const std::string body = getCapped(http, urlOn(origin_, byHashPath(listed.sha256)), listed.bytes);
    checkContent(listed, body.size(), sha256Hex(body));
    return body;
}

std::optional<ManifestLauncher> TrustedRelease::newerSuccessor(std::string_view runningVersion) const {
    // Gives nothing when the manifest lists no launcher or when its version is not newer than the
    // running one.
    if (!manifest_.launcher || !isNewerVersion(manifest_.launcher->version, runningVersion)) return std::nullopt;
    return manifest_.launcher;
}

void TrustedRelease::checkSuccessorContent(std::uint64_t bytes, const std::string& sha256) const {
    if (!manifest_.launcher) throw TrustRefused("the release manifest lists no launcher");
    // The launcher entry has no path of its own here, so a stand-alone name fills the listing for
    // the error message.
    checkContent({"the successor", manifest_.launcher->bytes, manifest_.launcher->sha256}, bytes, sha256);
}

std::optional<TrustSettings> trustSettingsFor(std::string_view rootKeyHex, std::string origin) {
    // No key means no trust settings at all, which callers take as the unsigned mode; a key that
    // does not parse is an error and never falls back to that mode.
    if (rootKeyHex.empty()) return std::nullopt;
    const std::optional<Ed25519PublicKey> key = parsePublicKeyHex(rootKeyHex);
    if (!key) throw TrustRefused("the trusted root key is not 64 lower-case hexadecimal digits");
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The time is taken once, so acceptance and the later expiry test in believe judge by the same
    // moment.
    return TrustSettings{*key, std::move(origin), platform::stateFolder(),
                         std::chrono::duration_cast<std::chrono::seconds>(now).count()};
}

std::optional<std::string> manifestPathOf(std::string_view url, std::string_view origin) {
    const std::string prefix = "http://" + std::string(origin) + "/";
    if (!url.starts_with(prefix)) return std::nullopt;
    std::string path;
    for (char c : url.substr(prefix.size())) {
        if (c == '\\') c = '/';
        if (c == '/' && (path.empty() || path.back() == '/')) continue;
        path += c;
    }
    return path;
}

}  // namespace arvenhold::core
