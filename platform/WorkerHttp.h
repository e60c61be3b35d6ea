#pragma once

#include "platform/HttpClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace arvenhold::platform {

// The HTTP client of one worker thread, which another thread may cut off: a
// disconnect (the worker's cancel) ends the transfer under way, and every
// request the worker makes after it fails at once, with a client made
// before or after the disconnect. The update run and the launcher's version
// check both hold their client here.
class WorkerHttp {
public:
    // The transfer events a new client reports, on the worker thread.
    struct Events {
        std::function<void(std::int64_t announced)> begin;
        std::function<void(std::int64_t received)> work;
        std::function<void()> end;
    };

    WorkerHttp() = default;
    WorkerHttp(const WorkerHttp&) = delete;
    WorkerHttp& operator=(const WorkerHttp&) = delete;

    // Worker thread: makes a new client that reports `events`; the one made
    // before is released. Throws only what making the client throws.
    HttpClient& create(Events events);
    // Worker thread: frees the client; a disconnect meanwhile waits for it.
    void release();
    // Any thread: ends the transfer under way; every later request fails.
    void disconnect();

    // Worker thread: the client made last; only between create() and
    // release().
    HttpClient& operator*() const { return *client_; }
    HttpClient* operator->() const { return client_.get(); }

private:
    // Guards `client_` against its release while another thread disconnects it.
    std::mutex lock_;
    std::unique_ptr<HttpClient> client_;
    std::atomic<bool> disconnected_{false};
};

}  // namespace arvenhold::platform
