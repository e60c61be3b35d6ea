#pragma once

#include "tests/common/LoopbackServer.h"

#include <httplib.h>

#include <algorithm>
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

// One misbehaviour of a download host: queued, it is used up by one
// request; standing (FaultyHost::always), it answers every request.
struct Fault {
    enum Kind { none, cut, stall, status, dribble, redirect, silent, endless } kind = none;
    std::size_t bytes = 0;   // cut, stall, dribble: body bytes sent first
    int code = 0;            // status: the error status
    std::string retryAfter;  // status: its Retry-After header, when not empty
    // cut, stall, dribble: `bytes` counts from the body's start, not from
    // the answer's, so that no resumed range gets past it.
    bool fromBodyStart = false;
};

inline Fault cutAfter(std::size_t bytes) { return {Fault::cut, bytes, 0, {}}; }
inline Fault stallAfter(std::size_t bytes) { return {Fault::stall, bytes, 0, {}}; }
inline Fault answer(int code, std::string retryAfter = {}) { return {Fault::status, 0, code, std::move(retryAfter)}; }
// Sends `bytes` of the body, then one byte every 20 ms to its end.
inline Fault dribbleAfter(std::size_t bytes) { return {Fault::dribble, bytes, 0, {}}; }
// The same faults at an offset of the body that no answer gets past.
inline Fault atBodyOffset(Fault fault) {
    fault.fromBodyStart = true;
    return fault;
}
// A 302 to "/elsewhere", which the engine must not follow.
inline Fault redirectAway() { return {Fault::redirect, 0, 302, {}}; }
// Takes the request and answers nothing, not even a header, until the host
// goes away.
inline Fault noAnswer() { return {Fault::silent, 0, 0, {}}; }
// A chunked body that never ends: the served body again and again until the
// client lets go.
inline Fault endlessBody() { return {Fault::endless, 0, 0, {}}; }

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

// How a host answers when nothing misbehaves.
struct HostOptions {
    // The ETag of a stream served without one named; empty: no ETag at all,
    // so that a client has no validator to resume with.
    std::string etag = "\"1\"";
    // Whether a connection carries more than one request.
    bool keepAlive = false;
};

// A host as a plain web server without validators answers: no ETag, more
// than one request on a connection.
inline HostOptions plainServer() { return {.etag = {}, .keepAlive = true}; }

// The download host of the tests, on 127.0.0.1 at a free port: serves
// streams from memory with an ETag, honours "Range" guarded by "If-Range"
// (unless told to ignore ranges), and plays faults: queued for a path one
// request at a time, standing for every request of a path, or at random
// (Chaos): connections cut after some bytes, stalls, bodies that dribble or
// never end, error statuses, redirects, requests never answered. A stream may
// change (its bytes, its ETag) after a number of requests. Records each
// request's path, Range and If-Range. Any thread may call.
class FaultyHost {
public:
    struct Request {
        std::string path;
        std::string range;
        std::string ifRange;
    };

    explicit FaultyHost(HostOptions options = {}) : options_(std::move(options)) {
        host_.server.Get(
            ".*", [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
        if (!options_.keepAlive) host_.server.set_keep_alive_max_count(1);
        // The engine's worker reads at the lowest priority; on a busy machine
        // it may not read for seconds, and the library's 5 s write limit
        // would then cut a body the test means to be whole.
        host_.server.set_write_timeout(std::chrono::seconds(60));
        host_.start();
    }
    FaultyHost(const FaultyHost&) = delete;
    FaultyHost& operator=(const FaultyHost&) = delete;

    std::string host() const { return host_.host(); }
    std::string url(const std::string& path) const { return host_.url(path); }

    // Serves `body` at `path`; a fault that stood for the path is gone.
    void serve(const std::string& path, std::string body) { serve(path, std::move(body), options_.etag); }
    void serve(const std::string& path, std::string body, std::string etag) {
        std::lock_guard lock(mutex_);
        streams_[path] = {std::move(body), std::move(etag)};
        standing_.erase(path);
    }
    // The path is served no more, and its standing fault is gone.
    void remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        streams_.erase(path);
        standing_.erase(path);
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
    // Every request of `path` without a queued fault plays `fault`, whether
    // the path is served or not.
    void always(const std::string& path, Fault fault) {
        std::lock_guard lock(mutex_);
        standing_[path] = std::move(fault);
    }
    // Short forms of standing faults. Every request of `path` is answered
    // with `status` (served or not), with a redirect, or with nothing at all.
    void fail(const std::string& path, int status) { always(path, testing::answer(status)); }
    void redirect(const std::string& path) { always(path, redirectAway()); }
    void silent(const std::string& path) { always(path, noAnswer()); }
    // Serves `body` and on every answer announces all of it but sends it only
    // up to the offset `cut`: then closes the connection (drop), sends
    // nothing more until the host goes away (stall), or sends one byte every
    // 20 ms (trickle).
    void dropAfter(const std::string& path, std::string body, std::size_t cut) {
        serve(path, std::move(body));
        always(path, atBodyOffset(cutAfter(cut)));
    }
    void stallAfter(const std::string& path, std::string body, std::size_t cut) {
        serve(path, std::move(body));
        always(path, atBodyOffset(testing::stallAfter(cut)));
    }
    void trickleAfter(const std::string& path, std::string body, std::size_t cut) {
        serve(path, std::move(body));
        always(path, atBodyOffset(dribbleAfter(cut)));
    }
    // A body that never ends: `piece` again and again.
    void endless(const std::string& path, std::string piece) {
        serve(path, std::move(piece));
        always(path, endlessBody());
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
    // The paths of the requests, in the order they came.
    std::vector<std::string> requestedPaths() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> paths;
        for (const Request& request : requests_) paths.push_back(request.path);
        return paths;
    }
    int timesRequested(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(
            std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; }));
    }
    void forgetRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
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
            return testing::stallAfter(std::uniform_int_distribution<std::size_t>(0, chaos_->cutLeast - 1)(random_));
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

    // Answers with a fault that sends no body; false for other faults.
    bool answerWithoutBody(const Fault& fault, httplib::Response& response, std::unique_lock<std::mutex>& lock) {
        switch (fault.kind) {
            case Fault::silent:
                lock.unlock();
                host_.stall(std::chrono::seconds(60));
                response.status = 404;
                return true;
            case Fault::redirect:
                response.status = fault.code;
                response.set_header("Location", "/elsewhere");
                return true;
            case Fault::status:
                response.status = fault.code;
                if (!fault.retryAfter.empty()) response.set_header("Retry-After", fault.retryAfter);
                return true;
            default:
                return false;
        }
    }

    void answer(const httplib::Request& request, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        requests_.push_back({request.path, request.get_header_value("Range"), request.get_header_value("If-Range")});
        countRequest(request.path);
        auto& queued = faults_[request.path];
        const auto standing = standing_.find(request.path);
        // A standing fault that sends no body needs no stream.
        if (queued.empty() && standing != standing_.end() && answerWithoutBody(standing->second, response, lock))
            return;
        auto stream = streams_.find(request.path);
        if (stream == streams_.end() && !upstream_.empty()) stream = fetchFromUpstream(request.path, lock);
        if (stream == streams_.end()) {
            response.status = 404;
            return;
        }
        Fault fault = randomFault(request.path);
        // Looked up again: the fetch from upstream let go of the lock.
        if (const auto still = standing_.find(request.path); still != standing_.end()) fault = still->second;
        if (!queued.empty()) {
            fault = queued.front();
            queued.pop_front();
        }
        if (answerWithoutBody(fault, response, lock)) return;
        if (fault.kind == Fault::endless) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [piece = stream->second.body](std::size_t, httplib::DataSink& sink) {
                                                      return sink.write(piece.data(), piece.size());
                                                  });
            return;
        }
        auto body = std::make_shared<std::string>(stream->second.body);
        if (!stream->second.etag.empty()) response.set_header("ETag", stream->second.etag);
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
            const std::size_t before = fault.fromBodyStart ? offset : *sentHere;
            if (fault.kind != Fault::none) allowed = std::min(length, fault.bytes - std::min(fault.bytes, before));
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

    const HostOptions options_;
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
    std::map<std::string, Fault> standing_;
    std::vector<Request> requests_;
    std::size_t sent_ = 0;
    // Last: stops before anything its handlers use.
    LoopbackServer host_;
};

}  // namespace arvenhold::testing
