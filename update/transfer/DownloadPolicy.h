#pragma once

#include "core/FetchLimits.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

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
    std::chrono::milliseconds longestRetryAfter{300'000};
    // No byte for this long ends an attempt as a transient failure.
    std::chrono::milliseconds stallTimeout{30'000};
    // A stream kept for the next run is made durable a piece of this many
    // bytes at a time: a kill or a power cut loses at most the last piece.
    std::int64_t durablePieceBytes = std::int64_t{2} << 20;
    // Bytes per second over the whole run; 0 for no limit.
    std::int64_t maxBytesPerSecond = 0;
    // A patch list or custom list answer longer than this ends its fetch
    // with the list error.
    std::size_t listMaxBytes = core::patchListMaxBytes;
};

}  // namespace arvenhold::update
