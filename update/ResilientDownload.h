#pragma once

#include "platform/HttpClient.h"
#include "update/DownloadPolicy.h"

#include <cstdint>
#include <functional>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

namespace arvenhold::update {

// How fetch() writes a stream into its file, for a reader that follows the
// file while it grows. Both run on the thread that called fetch().
struct StreamWrites {
    // An answer's body is about to be written from byte `from` of the
    // stream on: 0 when the stream starts over (the range was refused, the
    // stream changed), the bytes already held when it resumes.
    std::function<void(std::int64_t from)> bodyBegins;
    // The file holds the stream's first `bytes` bytes.
    std::function<void(std::int64_t bytes)> written;
};

// Fetches the streams of one run over an unreliable network: from the first
// of the run's download hosts that still works, resuming an interrupted
// transfer from the bytes already received (a range guarded by the stream's
// validator), retrying transient failures after a growing random back-off,
// and leaving for the rest of the run a host that keeps failing. Every retry
// and every host left is logged.
//
// Transient: no connection, a name that does not resolve, a time-out or a
// stall, a connection that drops, a cut-off body, 408, 429 and 5xx answers.
// Anything else (404, 403, a disk error) fails the file at once.
//
// Worker thread only: one object per run, kept from file to file so that the
// run's retry budget and its left hosts hold across files. A stop request on
// `stop` ends a back-off wait at once.
class ResilientDownload {
public:
    // `baseUrls`: each host's base URL of the run's patch list folder, in the
    // order of preference; the first is the run's own.
    ResilientDownload(std::vector<std::string> baseUrls, DownloadPolicy policy, std::stop_token stop);

    // Fetches base + `path` into `fd` (emptied first). Throws the failure
    // that ended the file: a permanent one, the last transient one once the
    // hosts or the run's retries are used up, or platform::HttpDisconnected
    // on a stop. `writes` hears of every body and every write.
    void fetch(platform::HttpClient& client, const std::string& path, int fd, const StreamWrites& writes = {});

    // Fetches base + `path` as text from the first host that answers with
    // it, one attempt per host; the hosts before it are left for the run.
    // When none answers, throws the first host's failure.
    std::string fetchText(platform::HttpClient& client, const std::string& path);

    // The hosts not left so far, in order.
    const std::vector<std::string>& hosts() const { return hosts_; }
    int retriesUsed() const { return retriesUsed_; }

private:
    void prepare(platform::HttpClient& client) const;
    // After a failed attempt: whether to try again (after waiting), moving
    // to the next host when this one has had its attempts.
    bool mayRetry(const std::string& url, bool progressed, int& attemptsHere, std::chrono::milliseconds& wait);
    std::chrono::milliseconds backOff(int retry);
    void leaveHost(const std::string& url);
    void leaveHostsBefore(std::size_t answering);
    void sleepFor(std::chrono::milliseconds wait) const;

    std::vector<std::string> hosts_;
    DownloadPolicy policy_;
    std::stop_token stop_;
    int retriesUsed_ = 0;
    std::minstd_rand random_;
};

}  // namespace arvenhold::update
