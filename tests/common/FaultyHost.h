#pragma once

#include "tests/common/LoopbackServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace arvenhold::testing {

// One misbehaviour of a download host, used up by one request.
struct Fault {
    enum Kind { none, cut, stall, status, dribble } kind = none;
    std::size_t bytes = 0;   // cut, stall, dribble: body bytes sent first
    int code = 0;            // status: the error status
    std::string retryAfter;  // status: its Retry-After header, when not empty
};

inline Fault cutAfter(std::size_t bytes) { return {Fault::cut, bytes, 0, {}}; }
inline Fault stallAfter(std::size_t bytes) { return {Fault::stall, bytes, 0, {}}; }
inline Fault answer(int code, std::string retryAfter = {}) { return {Fault::status, 0, code, std::move(retryAfter)}; }
// Sends `bytes` of the body, then one byte every 20 ms to its end.
inline Fault dribbleAfter(std::size_t bytes) { return {Fault::dribble, bytes, 0, {}}; }

// How a host misbehaves at random on every answer of a stream (a path
// ending in ".zip") that has no fault queued: one answer in
// `unavailableOneIn` is a 503, one in `stallOneIn` stalls after fewer than
// `cutLeast` bytes, and every other one is cut after a random number of
// bytes from `cutLeast` to `cutMost`.
struct Chaos {
    std::size_t cutLeast = 1 << 20;
    std::size_t cutMost = 8 << 20;
    unsigned stallOneIn = 20;
    unsigned unavailableOneIn = 10;
    unsigned seed = 1;
};

// A download host on 127.0.0.1 that serves streams with an ETag, honours
// "Range" guarded by "If-Range" (unless told to ignore ranges), and plays the
// faults queued for a path one request at a time: connections cut after some
// bytes, stalls, error statuses; or misbehaves at random (Chaos). A stream
// may change (its bytes, its ETag) after a number of requests. Records each
// request's path, Range and If-Range.
class FaultyHost {
public:
    struct Request {
        std::string path;
        std::string range;
        std::string ifRange;
    };

    FaultyHost() {
        host_.server.Get(
            ".*", [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
        host_.server.set_keep_alive_max_count(1);
        host_.start();
    }
    FaultyHost(const FaultyHost&) = delete;
    FaultyHost& operator=(const FaultyHost&) = delete;

    std::string host() const { return host_.host(); }
    std::string url(const std::string& path) const { return host_.url(path); }

    void serve(const std::string& path, std::string body, std::string etag = "\"1\"") {
        std::lock_guard lock(mutex_);
        streams_[path] = {std::move(body), std::move(etag)};
    }
    // From the request after the `after`th one for `path` on, the host
    // serves `body` with `etag` there.
    void changeAfter(const std::string& path, std::size_t after, std::string body, std::string etag) {
        std::lock_guard lock(mutex_);
        changes_[path] = {after, {std::move(body), std::move(etag)}};
    }
    void queue(const std::string& path, Fault fault) {
        std::lock_guard lock(mutex_);
        faults_[path].push_back(fault);
    }
    // Every answer without a queued fault is cut after `bytes` body bytes.
    void cutEveryAnswerAfter(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        everyAnswer_ = cutAfter(bytes);
    }
    // Every path not served from memory is fetched whole from `upstream`
    // (HOST:PORT, such as nginx) at its first request and then served like
    // a stream of its own, under the upstream's ETag: the host becomes a
    // proxy that plays its faults between a client and that server.
    void forwardTo(std::string upstream) {
        std::lock_guard lock(mutex_);
        upstream_ = std::move(upstream);
    }
    void misbehave(Chaos chaos) {
        std::lock_guard lock(mutex_);
        chaos_ = chaos;
        random_.seed(chaos.seed);
    }
    void ignoreRanges() {
        std::lock_guard lock(mutex_);
        ignoreRanges_ = true;
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t bodyBytesSent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    struct Stream {
        std::string body;
        std::string etag;
    };
    struct Change {
        std::size_t after = 0;
        Stream stream;
    };

    // Under the lock: the fault of an answer of `path` without a queued one.
    Fault randomFault(const std::string& path) {
        if (!chaos_ || !path.ends_with(".zip")) return everyAnswer_;
        auto oneIn = [this](unsigned n) {
            return n > 0 && std::uniform_int_distribution<unsigned>(1, n)(random_) == 1;
        };
        if (oneIn(chaos_->unavailableOneIn)) return testing::answer(503);
        if (oneIn(chaos_->stallOneIn))
            return stallAfter(std::uniform_int_distribution<std::size_t>(0, chaos_->cutLeast - 1)(random_));
        return cutAfter(std::uniform_int_distribution<std::size_t>(chaos_->cutLeast, chaos_->cutMost)(random_));
    }

    // Under `lock`, which is let go during the fetch: `path` as the upstream
    // serves it, kept among the streams; none when it does not answer 200.
    std::map<std::string, Stream>::iterator fetchFromUpstream(const std::string& path,
                                                              std::unique_lock<std::mutex>& lock) {
        const std::string upstream = upstream_;
        lock.unlock();
        httplib::Client client("http://" + upstream);
        const auto answer = client.Get(path);
        lock.lock();
        if (!answer || answer->status != 200) return streams_.end();
        return streams_.try_emplace(path, Stream{answer->body, answer->get_header_value("ETag")}).first;
    }

    // Under the lock: counts a request of `path` and puts in place the
    // change due from it on.
    void countRequest(const std::string& path) {
        const auto change = changes_.find(path);
        if (change == changes_.end() || ++seen_[path] <= change->second.after) return;
        streams_[path] = std::move(change->second.stream);
        changes_.erase(change);
    }

    void answer(const httplib::Request& request, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        requests_.push_back({request.path, request.get_header_value("Range"), request.get_header_value("If-Range")});
        countRequest(request.path);
        auto stream = streams_.find(request.path);
        if (stream == streams_.end() && !upstream_.empty()) stream = fetchFromUpstream(request.path, lock);
        if (stream == streams_.end()) {
            response.status = 404;
            return;
        }
        Fault fault = randomFault(request.path);
        if (auto& queued = faults_[request.path]; !queued.empty()) {
            fault = queued.front();
            queued.pop_front();
        }
        if (fault.kind == Fault::status) {
            response.status = fault.code;
            if (!fault.retryAfter.empty()) response.set_header("Retry-After", fault.retryAfter);
            return;
        }
        auto body = std::make_shared<std::string>(stream->second.body);
        response.set_header("ETag", stream->second.etag);
        // The whole body goes out, whatever the Range, when ranges are ignored
        // or the request's If-Range names another version: the server library
        // cuts a range out of a body of known length only, so such a body is
        // sent chunked.
        const bool staleRange =
            request.has_header("If-Range") && request.get_header_value("If-Range") != stream->second.etag;
        const bool whole = !request.ranges.empty() && (ignoreRanges_ || staleRange);
        lock.unlock();
        auto sentHere = std::make_shared<std::size_t>(0);
        auto provide = [this, body, fault, sentHere](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::size_t allowed = length;
            if (fault.kind != Fault::none) allowed = std::min(length, fault.bytes - std::min(fault.bytes, *sentHere));
            if (allowed == 0 && fault.kind == Fault::dribble) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                allowed = 1;
            }
            if (allowed == 0) {
                if (fault.kind == Fault::stall) host_.stall(std::chrono::seconds(60));
                return false;
            }
            *sentHere += allowed;
            {
                std::lock_guard count(mutex_);
                sent_ += allowed;
            }
            return sink.write(body->data() + offset, allowed);
        };
        if (!whole) return response.set_content_provider(body->size(), "application/octet-stream", provide);
        response.status = 200;
        response.set_chunked_content_provider(
            "application/octet-stream", [body, provide](std::size_t offset, httplib::DataSink& sink) {
                if (offset == body->size()) {
                    sink.done();
                    return true;
                }
                return provide(offset, std::min<std::size_t>(65536, body->size() - offset), sink);
            });
    }

    mutable std::mutex mutex_;
    bool ignoreRanges_ = false;
    Fault everyAnswer_;
    std::string upstream_;
    std::optional<Chaos> chaos_;
    std::mt19937 random_;
    std::map<std::string, Stream> streams_;
    std::map<std::string, Change> changes_;
    std::map<std::string, std::size_t> seen_;
    std::map<std::string, std::deque<Fault>> faults_;
    std::vector<Request> requests_;
    std::size_t sent_ = 0;
    // Last: stops before anything its handlers use.
    LoopbackServer host_;
};

}  // namespace arvenhold::testing
