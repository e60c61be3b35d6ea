#pragma once

#include "platform/HttpClient.h"
#include "update/transfer/DownloadPolicy.h"
#include "update/transfer/StreamFile.h"

#include <random>
#include <stop_token>
#include <string>
#include <vector>

namespace arvenhold::update {

// Inside a catch block: whether the host refused the range asked for (416:
// the bytes held are not a beginning of its stream, or a bounded range lies
// outside it). Any thread.
bool handlingRangeRefusal();

// Fetches the streams of one run over an unreliable network: from the first
// of the run's download hosts that still works, resuming an interrupted
// transfer from the bytes already received (a range guarded by the stream's
// validator; without one only a stream checked once fetched), retrying transient failures after a growing random
// back-off, and leaving for the rest of the run a host that keeps failing. Every retry and every host left is logged.
//
// Transient: no connection, a name that does not resolve, a time-out or a
// stall, a connection that drops, a cut-off body, 408, 429 and 5xx answers.
// An attempt slower than the policy's minimum rate is left for the next
// host at once (the host is left for the run), unless it is the last one.
// Anything else (404, 403, a disk error) fails the file at once. A host that
// sends another stream than the one wanted (WrongStreamFromHost from the
// stream file) is left at once and the next host starts the file over from
// byte 0; the last host fails the file instead and stays for the others.
//
// Worker thread only: one object per run, kept from file to file so that the
// run's retry budget and its left hosts hold across files. A stop request on
// `stop` ends a back-off wait at once.
class ResilientDownload {
public:
    // `baseUrls`: each host's base URL of the run's patch list folder (or,
    // for the by-hash paths of a signed run, each host's root), in the order
    // of preference; the first is the run's own.
    ResilientDownload(std::vector<std::string> baseUrls, DownloadPolicy policy, std::stop_token stop);

    // Fetches base + `path` into `file`, continuing from the bytes it holds
    // (guarded by their validator) and telling it of every answer and
    // every byte written. Throws the failure that ended the file: a
    // permanent one, the last transient one once the hosts or the run's
    // retries are used up, or platform::HttpDisconnected on a stop.
    void fetch(platform::HttpClient& client, const std::string& path, StreamFile& file);
    // The same into `fd`, emptied first.
    void fetch(platform::HttpClient& client, const std::string& path, int fd);

    // Fetches base + `path` as text from the first host that answers with
    // it, one attempt per host; the hosts before it are left for the run.
    // When none answers, throws the first host's failure.
    std::string fetchText(platform::HttpClient& client, const std::string& path);

    // The download host (its base URL) whose one answer brought the whole
    // stream of the last fetch from byte 0; empty when the stream came in
    // pieces (resumed, or continued from bytes kept earlier), when no one
    // host alone can be blamed for its content.
    const std::string& soleSender() const { return soleSender_; }
    // A host whose bytes failed verification is left for the run, so that
    // the next host serves the file again. False, and the host stays, when
    // it is the last one (or was left already).
    bool leaveLyingHost(const std::string& baseUrl);

    // The hosts not left so far, in order.
    const std::vector<std::string>& hosts() const { return hosts_; }
    int retriesUsed() const { return retriesUsed_; }

private:
    // After a failed attempt: whether to try again (after waiting), moving
    // to the next host when this one has had its attempts or was too slow.
    bool mayRetry(const std::string& url, bool progressed, bool tooSlow, int& attemptsHere,
                  std::chrono::milliseconds& wait);
    std::chrono::milliseconds backOff(int retry);
    void leaveHost(const std::string& url);
    void leaveHostsBefore(std::size_t answering);
    void sleepFor(std::chrono::milliseconds wait) const;

    std::vector<std::string> hosts_;
    DownloadPolicy policy_;
    std::stop_token stop_;
    int retriesUsed_ = 0;
    std::string soleSender_;
    std::minstd_rand random_;
};

}  // namespace arvenhold::update
