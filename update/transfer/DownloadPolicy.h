#pragma once

#include "arvenhold/BuildSettings.h"
#include "core/FetchLimits.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace arvenhold::platform {
class HttpClient;
}

namespace arvenhold::update {

// How a run fetches its streams and lists: how hard it tries over an
// unreliable network, how fast it may go and how much a list may hold.
struct DownloadPolicy {
    // Attempts at one file on one host before that host is left for the run.
    int attemptsPerHost = 5;
    // Retries (attempts after a first one) across all files of the run.
    int retriesPerRun = 100;
    // An attempt that brought the stream at least this many bytes further
    // than any attempt before it shows a working host on a link that drops: the retry after it uses
    // neither the host's attempts nor the run's retries, and its back-off
    // starts again from the first delay. The stream's size bounds them.
    std::int64_t progressBytes = 1 << 20;
    // Back-off before retry k (from 0): a random wait between half and all of
    // firstDelay * 2^k, at most longestDelay; a Retry-After answer waits as
    // long as it asks, up to longestRetryAfter.
    std::chrono::milliseconds firstDelay{500};
    std::chrono::milliseconds longestDelay{30'000};
    std::chrono::milliseconds longestRetryAfter{60'000};
    // The longest wait for a connection to a host.
    std::chrono::milliseconds connectTimeout{30'000};
    // No byte for this long ends an attempt as a transient failure.
    std::chrono::milliseconds stallTimeout{30'000};
    // An attempt whose body brings fewer than minBytesPerSecond over a
    // rateWindow stalls as well, and a stream goes on from the next host at
    // once (0: no minimum). A rate limit below twice the minimum lowers the
    // minimum to half the limit, so that a limited run is never too slow.
    std::int64_t minBytesPerSecond = 1024;
    std::chrono::milliseconds rateWindow{30'000};
    // The longest a list, a root document, the release manifest or its
    // signature may take from the request to its last byte: texts are
    // small, so a host that drags one out is a broken one.
    std::chrono::milliseconds textTimeout{300'000};
    // A stream kept for the next run is made durable a piece of this many
    // bytes at a time: a kill or a power cut loses at most the last piece.
    std::int64_t durablePieceBytes = std::int64_t{2} << 20;
    // Bytes per second over the whole run; 0 for no limit.
    std::int64_t maxBytesPerSecond = 0;
    // The longest unsigned stream: a host that sends more serves another
    // stream (a signed stream is bound by its listed size).
    std::uint64_t streamMaxBytes = build::streamMaxBytes;
    // A patch list or custom list answer longer than this ends its fetch
    // with the list error.
    std::size_t listMaxBytes = core::patchListMaxBytes;
};

// Worker thread, between requests: sets `client` for the run's texts (lists,
// root documents, the release manifest and its signature) or for its
// streams. Every request of a run has the connect and stall time-outs, the
// minimum rate and the rate limit; a text has its whole time-out as well.
void setForTexts(platform::HttpClient& client, const DownloadPolicy& policy);
void setForStreams(platform::HttpClient& client, const DownloadPolicy& policy);

}  // namespace arvenhold::update
