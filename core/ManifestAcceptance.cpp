/*
 * Decides whether a fetched manifest is accepted, in a fixed order: signature, format, origin,
 * root version, then replay and expiry. The first rule that fails throws ManifestRefused with its
 * reason, so a caller sees one reason per manifest. Nothing is stored here; the caller supplies
 * the last accepted text and the start time.
 */
#include "core/ManifestAcceptance.h"

#include "core/FieldLines.h"
#include "core/UtcTimeText.h"

namespace arvenhold::core {

namespace {

// The stored manifest was accepted before, so only its Sequence matters; a
// stored file that no longer parses protects nothing and is ignored.
std::optional<std::uint64_t> storedSequence(std::string_view stored) {
    try {
        return parseManifest(stored).sequence;
    } catch (const DocumentFormatError&) {
        return std::nullopt;
    }
}

void checkFreshness(const ReleaseManifest& manifest, std::string_view text, const ManifestRules& rules) {
    if (rules.storedManifest) {
        const std::optional<std::uint64_t> stored = storedSequence(*rules.storedManifest);
        // With 7 stored, 6 is refused and 8 passes; another 7 passes only when its bytes are
        // identical, so fetching the same manifest again is no error. This test runs even when
        // expired manifests are allowed.
        if (stored &&
            (manifest.sequence < *stored || (manifest.sequence == *stored && text != *rules.storedManifest))) {
            throw ManifestRefused(ManifestRefusal::replayed,
                                  "the manifest's Sequence " + std::to_string(manifest.sequence) +
                                      " is older than the one already seen, " + std::to_string(*stored));
        }
    }
    if (!rules.allowExpired && hasExpired(manifest, rules.runStart)) {
        throw ManifestRefused(ManifestRefusal::expired, "the manifest expired at " + utcTimeText(manifest.expires));
    }
}

}  // namespace

// The moment of expiry already counts as expired.
bool hasExpired(const ReleaseManifest& manifest, std::int64_t runStart) { return manifest.expires <= runStart; }

ReleaseManifest acceptManifest(std::string_view text, std::string_view signature, const ManifestRules& rules) {
    // The signature covers the raw text, so it is checked before the parser sees a byte. An empty
    // signature fails here as well, by its length.
    if (!verifyEd25519(text, signature, rules.root.manifestKey)) {
        throw ManifestRefused(ManifestRefusal::badSignature, "the manifest is not signed by the trusted manifest key");
    }
    ReleaseManifest manifest;
    try {
        manifest = parseManifest(text);
    } catch (const DocumentFormatError& error) {
        // Turns the parser's error into a refusal, so callers can handle a malformed manifest like
        // the other refusals.
        throw ManifestRefused(ManifestRefusal::malformed, std::string("the manifest is malformed: ") + error.what());
    }
    if (manifest.origin != rules.origin) {
        throw ManifestRefused(ManifestRefusal::otherOrigin, "the manifest is made for " + manifest.origin);
    }
    if (manifest.rootVersion != rules.root.version) {
        throw ManifestRefused(ManifestRefusal::otherRoot,
                              "the manifest is signed under root version " + std::to_string(manifest.rootVersion));
    }
    // Comes last, so that a manifest returned in spite of its expiry has passed all the other
    // rules.
    checkFreshness(manifest, text, rules);
    return manifest;
}

}  // namespace arvenhold::core
