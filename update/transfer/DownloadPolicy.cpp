/*
 * Applies one policy to the HTTP client, in a variant for short texts and one for streams; both
 * share the time-outs and rates and differ only in the total time-out.
 */
#include "update/transfer/DownloadPolicy.h"

#include "platform/HttpClient.h"

#include <algorithm>

namespace arvenhold::update {
namespace {

long millisecondsOf(std::chrono::milliseconds duration) { return static_cast<long>(duration.count()); }

void setTimeOuts(platform::HttpClient& client, const DownloadPolicy& policy) {
    client.setConnectTimeoutMs(millisecondsOf(policy.connectTimeout));
    client.setReadTimeoutMs(millisecondsOf(policy.stallTimeout));
    std::int64_t minimum = policy.minBytesPerSecond;
    // A limit of 1000 lowers a minimum of 1024 to 500; a limit of 4096 leaves it at 1024.
    if (policy.maxBytesPerSecond > 0) minimum = std::min(minimum, policy.maxBytesPerSecond / 2);
    client.setMinimumRate(minimum, policy.rateWindow);
    client.setMaxReceiveBytesPerSecond(policy.maxBytesPerSecond);
}

}  // namespace

void setForTexts(platform::HttpClient& client, const DownloadPolicy& policy) {
    setTimeOuts(client, policy);
    client.setTotalTimeoutMs(millisecondsOf(policy.textTimeout));
}

void setForStreams(platform::HttpClient& client, const DownloadPolicy& policy) {
    setTimeOuts(client, policy);
    // Set explicitly, since a client that fetched a text before would otherwise keep that text's
    // total time-out.
    client.setTotalTimeoutMs(0);
}

}  // namespace arvenhold::update
