#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace arvenhold::publish {

// What one connection may take of the server, so that clients that send
// slowly, or not at all, can never keep the others waiting.
struct ConnectionLimits {
    // Connections served at once; workers start as connections come. A
    // connection that finds every worker busy is refused at once (503 with
    // Retry-After), so that a crowd of slow clients makes the server refuse
    // rather than keep everyone else waiting.
    std::size_t maxWorkers = 256;
    // The Retry-After of that refusal.
    std::chrono::seconds retryAfter{10};
    // The longest wait for the first byte of a request, also between the
    // requests of a kept-alive connection.
    std::chrono::milliseconds idle{5000};
    // The time a request has, from its first byte, to arrive whole (line,
    // headers and any body): a client dribbling header lines is cut off.
    std::chrono::milliseconds request{10000};
    // The longest wait for the peer to take more bytes of an answer.
    std::chrono::milliseconds send{15000};
    // Requests answered on one connection before it is closed.
    int requestsPerConnection = 5;
};

// An httplib::Server whose connections keep to `limits`: each runs on a
// worker of a pool that grows up to `maxWorkers` (beyond, connections are
// refused on the listening thread without waiting), and is closed when a
// request is not in whole within its time, when no request comes within the
// idle time, when the peer takes no bytes within the send time, after a
// request followed by more bytes than it holds (pipelined requests or the
// rest of a request that could not be read), or when the server stops
// (noticed within a fifth of a second). The server's routes,
// handlers and listen calls are httplib's; its read, write and keep-alive
// settings are replaced by `limits`.
class BoundedHttpServer : public httplib::Server {
public:
    explicit BoundedHttpServer(const ConnectionLimits& limits);

private:
    // On a pool worker: answers the connection's requests, then closes it.
    // On the listening thread, for a connection that no worker can take:
    // answers 503 without waiting for anything, and closes it.
    bool process_and_close_socket(socket_t sock) override;
    void refuse(socket_t sock) const;

    ConnectionLimits limits_;
};

}  // namespace arvenhold::publish
