#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ReleaseManifest.h"
#include "core/RootDocument.h"

namespace arvenhold::core {

// Whether a fetched release manifest may be believed. Pure: the caller
// fetches, stores and reads the clock. Any thread.

enum class ManifestRefusal {
    malformed,     // breaks the format
    badSignature,  // missing, or not by the trusted root's manifest key
    otherOrigin,   // made for another download host
    otherRoot,     // signed under another root version than the trusted one
    replayed,      // Sequence below the stored one, or equal with other bytes
    expired,       // expired at or before the run's start
};

struct ManifestRefused : std::runtime_error {
    ManifestRefused(ManifestRefusal reason, const std::string& message) : std::runtime_error(message), reason(reason) {}
    ManifestRefusal reason;
};

struct ManifestRules {
    const RootDocument& root;                        // the newest trusted root
    std::string_view origin;                         // the configured download host
    std::int64_t runStart = 0;                       // seconds since the epoch, UTC
    std::optional<std::string_view> storedManifest;  // the last accepted for this origin
    // Set, a manifest whose only fault is its expiry is returned all the
    // same (the caller tells it apart with hasExpired): its content is
    // authentic, only old.
    bool allowExpired = false;
};

// Whether the manifest's time is over for a run that started at `runStart`
// (seconds since the epoch, UTC).
bool hasExpired(const ReleaseManifest& manifest, std::int64_t runStart);

// The manifest when it passes every rule; otherwise throws ManifestRefused.
// The signature is checked before anything else is read.
ReleaseManifest acceptManifest(std::string_view text, std::string_view signature, const ManifestRules& rules);

}  // namespace arvenhold::core
