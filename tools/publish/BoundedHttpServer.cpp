#include "tools/publish/BoundedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileDescriptor.h"

namespace arvenhold::publish {

namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait on a socket, so that a stopping server is noticed.
constexpr std::chrono::milliseconds pollSlice{200};

// Set on the listening thread while it runs the job of a connection that no
// worker can take: the connection is then refused instead of served.
thread_local bool refusingOnThisThread = false;

// Runs each connection on a worker, starting a worker whenever more
// connections wait than workers are free (up to `maxWorkers`) and keeping
// free workers for the next ones. A connection that no worker would take at
// once runs on the listening thread with refusingOnThisThread set, so no
// connection ever waits in line behind busy workers. shutdown() lets the
// queued connections run and waits for all of them.
class ConnectionPool final : public httplib::TaskQueue {
public:
    explicit ConnectionPool(std::size_t maxWorkers) : maxWorkers_(std::max<std::size_t>(maxWorkers, 1)) {}
    ~ConnectionPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        {
            const std::lock_guard lock(mutex_);
            if (free_ > jobs_.size() || workers_.size() < maxWorkers_) {
                jobs_.push_back(std::move(job));
                if (free_ < jobs_.size()) workers_.emplace_back([this] { work(); });
                ready_.notify_one();
                return;
            }
        }
        refusingOnThisThread = true;
        job();
        refusingOnThisThread = false;
    }

    void shutdown() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& worker : workers_)
            if (worker.joinable()) worker.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++free_;
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --free_;
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t maxWorkers_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    std::size_t free_ = 0;
    bool stopping_ = false;
};

void readAddress(const sockaddr_storage& address, std::string& ip, int& port) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    const void* raw = nullptr;
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        raw = &v4.sin_addr;
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        raw = &v6.sin6_addr;
        port = ntohs(v6.sin6_port);
    }
    if (raw && ::inet_ntop(address.ss_family, raw, text.data(), text.size())) ip = text.data();
}

// One accepted connection as httplib reads and writes it, with every wait
// bounded by a deadline: reads by the current request's, set by
// awaitRequest(); writes by the send time from the moment each write
// begins. A wait that passes its deadline, or sees the server stop, fails
// the read or write (-1), and httplib then ends the connection. A request
// that did not arrive in time gets no answer: every write after it fails.
// Used by one worker at a time.
class BoundedConnection final : public httplib::Stream {
public:
    BoundedConnection(socket_t sock, const ConnectionLimits& limits, std::function<bool()> stopping)
        : sock_(sock), limits_(limits), stopping_(std::move(stopping)) {}

    // Waits up to the idle time for the first byte of the next request and
    // starts that request's time; false when none came.
    bool awaitRequest() {
        if (!await(POLLIN, Clock::now() + limits_.idle)) return false;
        requestDeadline_ = Clock::now() + limits_.request;
        return true;
    }

    bool is_readable() const override { return buffered() || awaitRequestBytes(); }
    bool is_writable() const override { return !expired_ && await(POLLOUT, Clock::now() + limits_.send); }

    ssize_t read(char* data, std::size_t size) override {
        if (!buffered()) {
            const ssize_t received =
                transfer([this] { return awaitRequestBytes(); },
                         [this] { return ::recv(sock_, buffer_.data(), buffer_.size(), MSG_DONTWAIT); });
            if (received <= 0) return received;
            begin_ = 0;
            end_ = static_cast<std::size_t>(received);
        }
        const std::size_t count = std::min(size, end_ - begin_);
        std::memcpy(data, buffer_.data() + begin_, count);
        begin_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* data, std::size_t size) override {
        const auto deadline = Clock::now() + limits_.send;
        return transfer([&] { return !expired_ && await(POLLOUT, deadline); },
                        [&] { return ::send(sock_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL); });
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) readAddress(address, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) readAddress(address, ip, port);
    }

    socket_t socket() const override { return sock_; }

    // Whether bytes came that the last request did not take.
    bool buffered() const { return begin_ < end_; }

private:
    // Whether the socket became ready for `events` before `deadline`; false
    // also once the server stops.
    bool await(short events, Clock::time_point deadline) const {
        for (;;) {
            if (stopping_()) return false;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd entry{sock_, events, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, pollSlice).count()));
            if (ready > 0) return true;  // an error or hang-up shows in the call that follows
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    // Waits for more bytes of the current request. Once its time has passed
    // the request is over for good: it gets no answer.
    bool awaitRequestBytes() const {
        if (await(POLLIN, requestDeadline_)) return true;
        expired_ = expired_ || Clock::now() >= requestDeadline_;
        return false;
    }

    // Runs a non-blocking recv or send each time `wait` says the socket is
    // ready for it, while it would block; -1 once `wait` fails.
    template <typename Wait, typename Call>
    ssize_t transfer(const Wait& wait, const Call& call) const {
        for (;;) {
            if (!wait()) return -1;
            const ssize_t done = call();
            if (done >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return done;
        }
    }

    socket_t sock_;
    const ConnectionLimits& limits_;
    std::function<bool()> stopping_;
    Clock::time_point requestDeadline_ = Clock::now();
    mutable bool expired_ = false;
    std::array<char, 16384> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

BoundedHttpServer::BoundedHttpServer(const ConnectionLimits& limits) : limits_(limits) {
    new_task_queue = [workers = limits.maxWorkers] { return new ConnectionPool(workers); };
    // Only the Keep-Alive header of the answers reads these.
    set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits.idle).count());
    set_keep_alive_max_count(static_cast<std::size_t>(limits.requestsPerConnection));
}

void BoundedHttpServer::refuse(socket_t sock) const {
    const std::string answer =
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: " + std::to_string(limits_.retryAfter.count()) +
        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // A new connection's send buffer takes it whole; nothing here waits.
    (void)::send(sock, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(sock, SHUT_WR);
    // Bytes of a request left unread would make the close reset the
    // connection, and the peer might lose the answer.
    std::array<char, 4096> unread{};
    while (::recv(sock, unread.data(), unread.size(), MSG_DONTWAIT) > 0) {
    }
}

bool BoundedHttpServer::process_and_close_socket(socket_t sock) {
    const platform::FileDescriptor owned(sock);
    if (refusingOnThisThread) {
        refuse(sock);
        return false;
    }
    BoundedConnection connection(sock, limits_, [this] { return svr_sock_ == INVALID_SOCKET; });
    bool answered = false;
    for (int count = 1; count <= limits_.requestsPerConnection && connection.awaitRequest(); ++count) {
        bool closedByClient = false;
        answered = process_request(connection, count == limits_.requestsPerConnection, closedByClient, nullptr);
        // Bytes past a request are a request sent before its answer (which
        // clients no longer do) or the rest of one that could not be read:
        // where the next request begins is unknown, so the connection ends.
        if (!answered || closedByClient || connection.buffered()) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    return answered;
}

}  // namespace arvenhold::publish
