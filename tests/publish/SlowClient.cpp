/*
 * Drives one loopback connection from a background thread that alternates between sending the next
 * due piece and polling for the server's bytes. Callers share the received text and two flags with
 * it under one mutex. The thread finishes when the server closes or when the destructor sets its
 * flag and joins it.
 */
#include "tests/publish/SlowClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/publish/RawHttp.h"

namespace arvenhold::publish::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Bounds each poll, and so how long the thread takes to notice leaving_ or a due piece.
constexpr std::chrono::milliseconds slice{100};

}  // namespace

SlowClient::SlowClient(int port, std::vector<std::string> pieces, std::chrono::milliseconds gap)
    : fd_(connectToLoopback(port)), thread_([this, pieces = std::move(pieces), gap] { talk(pieces, gap); }) {}

SlowClient::~SlowClient() {
    {
        const std::lock_guard lock(mutex_);
        leaving_ = true;
    }
    // The join comes before the close, so the thread cannot poll or read a descriptor number that
    // already belongs to another connection.
    thread_.join();
    ::close(fd_);
}

bool SlowClient::waitUntilClosed(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [this] { return closed_; });
}

std::string SlowClient::received() {
    const std::lock_guard lock(mutex_);
    return received_;
}

void SlowClient::talk(std::vector<std::string> pieces, std::chrono::milliseconds gap) {
    std::size_t next = 0;
    auto due = Clock::now();
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (leaving_) return;
        }
        if (next < pieces.size() && Clock::now() >= due) {
            ::send(fd_, pieces[next].data(), pieces[next].size(), MSG_NOSIGNAL);
            ++next;
            // Counted from after the send, so a late turn pushes later pieces back instead of
            // bunching them.
            due = Clock::now() + gap;
        }
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(slice.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        const std::lock_guard lock(mutex_);
        if (n > 0) {
            received_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        closed_ = true;
        changed_.notify_all();
        return;
    }
}

std::vector<std::string> dribbledHead(const std::string& target, int lines) {
    std::vector<std::string> pieces{"GET " + target + " HTTP/1.1\r\n", "Host: 127.0.0.1\r\n"};
    for (int i = 0; i < lines; ++i) pieces.push_back("X-Slow: " + std::to_string(i) + "\r\n");
    return pieces;
}

}  // namespace arvenhold::publish::testing
