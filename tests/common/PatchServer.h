#pragma once

#include "tests/common/LoopbackServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace arvenhold::testing {

// A download host on 127.0.0.1 at a free port that serves exact request
// paths from memory and can misbehave on purpose: error statuses, redirects,
// connections dropped in the middle of a body, bodies that stall.
class PatchServer {
public:
    PatchServer() {
        host_.server.Get(
            ".*", [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
        // The engine's worker reads at the lowest priority; on a busy machine
        // it may not read for seconds, and the library's 5 s write limit
        // would then cut a body the test means to be whole.
        host_.server.set_write_timeout(std::chrono::seconds(60));
        host_.start();
    }
    PatchServer(const PatchServer&) = delete;
    PatchServer& operator=(const PatchServer&) = delete;

    std::string host() const { return host_.host(); }

    void serve(const std::string& path, std::string body) { set(path, {Kind::body, std::move(body)}); }
    void fail(const std::string& path, int status) { set(path, {Kind::status, {}, status}); }
    void redirect(const std::string& path) { set(path, {Kind::status, {}, 302}); }
    // Announces the whole body, sends `cut` bytes of it and closes the connection.
    void dropAfter(const std::string& path, std::string body, std::size_t cut) {
        set(path, {Kind::drop, std::move(body), 200, cut});
    }
    // Announces the whole body, sends `cut` bytes of it and then sends nothing
    // more until the server goes away.
    void stallAfter(const std::string& path, std::string body, std::size_t cut) {
        set(path, {Kind::stall, std::move(body), 200, cut});
    }
    // Announces the whole body, sends `cut` bytes of it and then one byte
    // every 20 ms: a transfer that goes on slowly and whose handler ends as
    // soon as the client goes away.
    void trickleAfter(const std::string& path, std::string body, std::size_t cut) {
        set(path, {Kind::trickle, std::move(body), 200, cut});
    }
    // Takes the request and answers nothing, not even a header, until the
    // server goes away.
    void silent(const std::string& path) { set(path, {Kind::silent, {}}); }
    // A body that never ends: chunks of `piece` until the client lets go.
    void endless(const std::string& path, std::string piece) { set(path, {Kind::endless, std::move(piece)}); }
    void remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        routes_.erase(path);
    }

    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int timesRequested(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(requests_.begin(), requests_.end(), path));
    }
    void forgetRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    enum class Kind { body, status, drop, stall, trickle, endless, silent };
    struct Route {
        Kind kind;
        std::string body;
        int status = 200;
        std::size_t cut = 0;
    };

    void set(const std::string& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }

    void answer(const httplib::Request& request, httplib::Response& response) {
        Route route;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request.path);
            auto found = routes_.find(request.path);
            if (found == routes_.end()) {
                response.status = 404;
                return;
            }
            route = found->second;
        }
        switch (route.kind) {
            case Kind::silent:
                host_.stall(std::chrono::seconds(60));
                response.status = 404;
                return;
            case Kind::body:
                response.set_content(route.body, "application/octet-stream");
                return;
            case Kind::status:
                response.status = route.status;
                if (route.status == 302) response.set_header("Location", "/elsewhere");
                return;
            case Kind::endless:
                response.set_chunked_content_provider("text/plain",
                                                      [piece = route.body](std::size_t, httplib::DataSink& sink) {
                                                          return sink.write(piece.data(), piece.size());
                                                      });
                return;
            case Kind::drop:
            case Kind::stall:
            case Kind::trickle:
                break;
        }
        const Kind kind = route.kind;
        const bool stall = kind == Kind::stall;
        auto body = std::make_shared<std::string>(std::move(route.body));
        const std::size_t cut = route.cut;
        response.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body, cut, stall, kind](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset < cut) return sink.write(body->data() + offset, std::min(length, cut - offset));
                if (kind == Kind::trickle) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return sink.write(body->data() + offset, 1);
                }
                if (stall) host_.stall(std::chrono::seconds(60));
                return false;
            });
    }

    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    // Last: stops before anything its handlers use.
    LoopbackServer host_;
};

}  // namespace arvenhold::testing
