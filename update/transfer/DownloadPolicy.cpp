#include "update/transfer/DownloadPolicy.h"

#include "platform/HttpClient.h"

namespace arvenhold::update {
namespace {

long millisecondsOf(std::chrono::milliseconds duration) { return static_cast<long>(duration.count()); }

void setTimeOuts(platform::HttpClient& client, const DownloadPolicy& policy) {
    client.setConnectTimeoutMs(millisecondsOf(policy.connectTimeout));
    client.setReadTimeoutMs(millisecondsOf(policy.stallTimeout));
}

}  // namespace

void setForTexts(platform::HttpClient& client, const DownloadPolicy& policy) {
    setTimeOuts(client, policy);
    client.setTotalTimeoutMs(millisecondsOf(policy.textTimeout));
    client.setMaxReceiveBytesPerSecond(0);
}

void setForStreams(platform::HttpClient& client, const DownloadPolicy& policy) {
    setTimeOuts(client, policy);
    client.setTotalTimeoutMs(0);
    client.setMaxReceiveBytesPerSecond(policy.maxBytesPerSecond);
}

}  // namespace arvenhold::update
