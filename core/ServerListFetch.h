#pragma once

#include "core/ServiceHosts.h"
#include "core/TextList.h"
#include "core/TrustedRelease.h"

#include <optional>

namespace arvenhold::core {

// Each request of the start-up fetch waits at most this long to connect and
// this long for its next bytes.
inline constexpr long serverListTimeoutMs = 5000;
// The whole start-up check (the server list, then the version text, signed
// or not) ends by this time after the window shows, whatever the single
// requests' time-outs; a successor's download that has begun is let run.
inline constexpr long startUpCheckDeadlineMs = 15000;

// The server list as start-up fetched it.
struct FetchedServerList {
    TextList lines;
    // Signed only: the release manifest passed every check but its expiry.
    // The list is authentic, only old, so the tabs use it; nothing was
    // stored, and the version check and the update runs still refuse the
    // manifest with the expired text.
    bool expired = false;
    // Signed and not expired: the release the list was read from, believed
    // and stored, for the version check that follows to use instead of
    // fetching it again.
    std::optional<TrustedRelease> release;
};

// The server list "Settings.txt", fetched with the launcher's own user agent
// and serverListTimeoutMs for every request. Any thread; the window calls it
// on a worker at start-up while it shows.
//  - Without `trust` (a launcher built without a root key): GET from the
//    download host, then from each mirror until one answers, at most
//    serverListMaxBytes; a host that fails is logged before the next is
//    tried.
//  - With `trust`: from the configured download host only, as its signed
//    release manifest lists it: the root walk (at most maxRootSteps
//    steps), the manifest and its signature (capped), then the list by
//    its hash, never more bytes than listed nor than serverListMaxBytes,
//    its SHA-256 checked.
// Throws TrustRefused
// for a refused root chain, manifest or list (never for an expired manifest
// alone), platform::HttpError for a failed transfer (unsigned: that of the
// last host tried).
FetchedServerList fetchServerList(const ServiceHosts& hosts, const std::optional<TrustSettings>& trust);

}  // namespace arvenhold::core
