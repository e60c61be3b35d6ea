#include "update/transfer/ResilientDownload.h"

#include "core/HandledException.h"

#include "platform/Log.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

namespace arvenhold::update {
namespace {

using platform::HttpAnswer;
using platform::HttpRange;
using std::chrono::milliseconds;

// The support desk's record of one file: its size, time and retries.
void logFetched(const std::string& url, std::int64_t bytes, std::chrono::steady_clock::duration took, int retries) {
    const auto ms = std::chrono::duration_cast<milliseconds>(took).count();
    platform::logLine(platform::LogLevel::Info, "fetched " + url + ": " + std::to_string(bytes) + " bytes in " +
                                                    std::to_string(ms) + " ms, " + std::to_string(retries) +
                                                    " retries");
}

bool isTransientStatus(int status) { return status == 408 || status == 429 || status >= 500; }

// Inside a catch block: the wait that the failure asks for when it is
// transient (zero, or its Retry-After), nothing when it is permanent.
std::optional<milliseconds> transientWait() {
    try {
        throw;
    } catch (const platform::HttpDisconnected&) {
        return std::nullopt;
    } catch (const platform::HttpRangeMismatch&) {
        return std::nullopt;  // the host serves another stream
    } catch (const platform::HttpProtocolError& error) {
        if (error.status() == 416) return milliseconds(0);  // the range no longer fits: start over
        if (!isTransientStatus(error.status())) return std::nullopt;
        return milliseconds(std::max(0L, error.retryAfterSeconds()) * 1000);
    } catch (const platform::HttpError&) {
        return milliseconds(0);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

bool handlingRangeRefusal() {
    try {
        throw;
    } catch (const platform::HttpProtocolError& error) {
        return error.status() == 416;
    } catch (...) {
        return false;
    }
}

namespace {

// Where the next attempt starts after `answer`: from the bytes received when
// the answer carried a validator to resume against, or when the stream is
// checked once fetched; otherwise from the start.
HttpRange nextRange(const HttpRange& range, const HttpAnswer& answer, bool checked) {
    if (answer.status == 206) {
        HttpRange next = range;  // a bounded range keeps its end
        next.from += answer.bodyBytes;
        return next;
    }
    if (answer.status == 200 && (checked || !answer.validator.empty())) return {answer.bodyBytes, answer.validator};
    if (answer.status == 0) return range;
    return {};
}

// A partial answer for another version of the stream than the bytes already
// held (a server that ignored If-Range) spoils the file. A bounded range
// asked without a validator holds no bytes of a version yet.
bool mixesVersions(const HttpRange& range, const HttpAnswer& answer) {
    if (range.bounded() && range.ifRange.empty()) return false;
    return answer.status == 206 && answer.validator != range.ifRange;
}

// While it lives, the client's events of one attempt reach the stream file
// (each answer as it begins, each byte count once written) and count from
// the start of the stream: a resumed attempt (answered 206) announces and
// reports its bytes after those already held, so a bar does not fall back
// at each resume.
class AttemptEvents {
public:
    AttemptEvents(platform::HttpClient& client, const std::string& url, const HttpRange& range,
                  const HttpAnswer& answer, StreamFile& file)
        : client_(client), begin_(client.OnWorkBegin), work_(client.OnWork) {
        auto held = [&range, &answer] { return answer.status == 206 ? range.from : 0; };
        client.OnWorkBegin = [begin = begin_, held, &file, &url, &answer](std::int64_t announced) {
            file.answerBegins(url, held(), answer.validator);
            if (begin) begin(announced > 0 ? announced + held() : 0);
        };
        client.OnWork = [work = work_, held, &file](std::int64_t received) {
            file.written(received + held());
            if (work) work(received + held());
        };
    }
    ~AttemptEvents() {
        client_.OnWorkBegin = begin_;
        client_.OnWork = work_;
    }
    AttemptEvents(const AttemptEvents&) = delete;
    AttemptEvents& operator=(const AttemptEvents&) = delete;

private:
    platform::HttpClient& client_;
    std::function<void(std::int64_t)> begin_;
    std::function<void(std::int64_t)> work_;
};

}  // namespace

ResilientDownload::ResilientDownload(std::vector<std::string> baseUrls, DownloadPolicy policy, std::stop_token stop)
    : hosts_(std::move(baseUrls)), policy_(policy), stop_(std::move(stop)), random_(std::random_device{}()) {}

void ResilientDownload::fetch(platform::HttpClient& client, const std::string& path, int fd) {
    PlainStreamFile file(fd);
    fetch(client, path, file);
}

void ResilientDownload::fetch(platform::HttpClient& client, const std::string& path, StreamFile& file) {
    setForStreams(client, policy_);
    const auto started = std::chrono::steady_clock::now();
    HttpRange range = file.held();
    // The most bytes of the stream held so far: only an attempt that brings
    // it further counts as progress (a host that ignores ranges and keeps
    // dropping starts each attempt from the beginning).
    std::int64_t furthest = range.from;
    int attemptsHere = 0;
    int retries = 0;
    soleSender_.clear();
    for (;;) {
        if (hosts_.empty()) throw platform::HttpError("no download host left for " + path);
        const std::string url = hosts_.front() + path;
        HttpAnswer answer;
        milliseconds wait{0};
        bool progressed = false;
        bool tooSlow = false;
        try {
            const AttemptEvents events(client, url, range, answer, file);
            client.GetToFile(url, file.fd(), range, answer);
            if (!mixesVersions(range, answer)) {
                if (answer.status == 200) soleSender_ = hosts_.front();
                logFetched(url, (answer.status == 206 ? range.from - range.base : 0) + answer.bodyBytes,
                           std::chrono::steady_clock::now() - started, retries);
                return;
            }
            platform::logLine(platform::LogLevel::Warning, url + ": the host ignored If-Range; starting the file over");
            range = {};
        } catch (...) {
            const auto asked = transientWait();
            platform::logCurrentException("download attempt", {}, url);
            if (core::handlingOneOf<WrongStreamFromHost>() && hosts_.size() > 1 && !stop_.stop_requested()) {
                // A host that serves a wrong stream is of no use for the
                // rest of the run; its bytes are not kept.
                leaveHost(url);
                attemptsHere = 0;
                range = {};
                continue;
            }
            if (!asked || stop_.stop_requested()) throw;
            // A bounded range the host refuses does not fit its stream: the
            // caller picks another host or fetches the stream whole.
            if (range.bounded() && handlingRangeRefusal()) throw;
            const std::int64_t reached = (answer.status == 206 ? range.from : 0) + answer.bodyBytes;
            progressed = reached >= furthest + policy_.progressBytes;
            furthest = std::max(furthest, reached);
            range = mixesVersions(range, answer) || handlingRangeRefusal()
                        ? HttpRange{}
                        : nextRange(range, answer, file.checkedOnceFetched());
            wait = *asked;
            tooSlow = core::handlingOneOf<platform::HttpTooSlow>();
        }
        ++retries;
        if (!mayRetry(url, progressed, tooSlow, attemptsHere, wait))
            throw platform::HttpError("retries used up for " + path);
        platform::logLine(platform::LogLevel::Info, "retrying " + hosts_.front() + path + " from byte " +
                                                        std::to_string(range.from) + " in " +
                                                        std::to_string(wait.count()) + " ms");
        sleepFor(wait);
        if (stop_.stop_requested()) throw platform::HttpDisconnected("cancelled while waiting to retry " + path);
    }
}

// After an attempt that made progress the host is retried at once from the
// first delay. Otherwise the retry uses one of the run's retries, and a host
// that has had its attempts at this file, or that was too slow, is left,
// unless it is the last one; the next host starts at once with fresh
// attempts.
bool ResilientDownload::mayRetry(const std::string& url, bool progressed, bool tooSlow, int& attemptsHere,
                                 milliseconds& wait) {
    if (progressed && !tooSlow) {
        attemptsHere = 0;
        wait = std::min(std::max(wait, backOff(0)), policy_.longestRetryAfter);
        return true;
    }
    if (retriesUsed_ >= policy_.retriesPerRun) return false;
    ++retriesUsed_;
    if (++attemptsHere >= policy_.attemptsPerHost || (tooSlow && hosts_.size() > 1)) {
        if (hosts_.size() == 1) return false;  // the last host stays for the files still to come
        leaveHost(url);
        attemptsHere = 0;
        wait = milliseconds(0);
        return true;
    }
    wait = std::min(std::max(wait, backOff(attemptsHere - 1)), policy_.longestRetryAfter);
    return true;
}

milliseconds ResilientDownload::backOff(int retry) {
    const auto full = std::min(policy_.longestDelay, milliseconds(policy_.firstDelay.count() << std::min(retry, 20)));
    std::uniform_int_distribution<long long> jitter(full.count() / 2, full.count());
    return milliseconds(jitter(random_));
}

void ResilientDownload::leaveHost(const std::string& url) {
    platform::logLine(platform::LogLevel::Warning, "leaving the download host of " + url + " for the rest of the run");
    hosts_.erase(hosts_.begin());
}

bool ResilientDownload::leaveLyingHost(const std::string& baseUrl) {
    const auto lying = std::find(hosts_.begin(), hosts_.end(), baseUrl);
    if (lying == hosts_.end() || hosts_.size() == 1) return false;
    platform::logLine(platform::LogLevel::Warning,
                      "leaving the download host " + baseUrl + " for the rest of the run: its bytes failed the check");
    hosts_.erase(lying);
    return true;
}

// The hosts that did not answer before the one that did are left, so that
// the run's streams come from the host that gave its list.
void ResilientDownload::leaveHostsBefore(std::size_t answering) {
    for (std::size_t i = 0; i < answering; ++i) leaveHost(hosts_.front());
}

void ResilientDownload::sleepFor(milliseconds wait) const {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop_, wait, [] { return false; });
}

std::string ResilientDownload::fetchText(platform::HttpClient& client, const std::string& path) {
    setForTexts(client, policy_);
    std::exception_ptr first;
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
        try {
            std::string text = client.Get(hosts_[i] + path, policy_.listMaxBytes);
            leaveHostsBefore(i);
            return text;
        } catch (const platform::HttpDisconnected&) {
            throw;
        } catch (...) {
            platform::logCurrentException("list fetch", {}, hosts_[i] + path);
            if (!first) first = std::current_exception();
        }
    }
    if (!first) throw platform::HttpError("no download host for " + path);
    std::rethrow_exception(first);
}

}  // namespace arvenhold::update
