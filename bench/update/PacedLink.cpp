// A link of a fixed speed on loopback, for run-bench.sh: relays every
// connection made to LISTEN_PORT to UPSTREAM_PORT on 127.0.0.1, and sends
// what upstream answers on at most BYTES_PER_SECOND, counted over all
// connections together as one line to the player would.
//
// nginx's limit_rate paces each request on its own and sends a response's
// last piece without a pause, so a tree of small files comes almost at
// loopback speed through it; behind this link every byte waits its turn.
// Requests pass unpaced. Runs until killed; a failed connection only ends
// that connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// When each byte may leave: a byte is due 1/rate after the one before it,
// and the line may have sent at most `burst` bytes ahead of an idle spell.
class Line {
public:
    Line(double bytesPerSecond, double burstBytes) : rate_(bytesPerSecond), burst_(burstBytes) {}

    // Any thread: when `bytes` more may start to leave.
    Clock::time_point reserve(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        const auto earliest = now - seconds(burst_ / rate_);
        if (due_ < earliest) due_ = earliest;
        due_ += seconds(static_cast<double>(bytes) / rate_);
        return due_;
    }

private:
    static Clock::duration seconds(double s) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    }

    const double rate_;
    const double burst_;
    std::mutex mutex_;
    Clock::time_point due_{};
};

constexpr std::size_t pieceBytes = 16 * 1024;

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Copies `from` to `to` until either side ends, through `line` when given.
void relay(int from, int to, Line* line) {
    char buffer[pieceBytes];
    for (;;) {
        const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        if (line) std::this_thread::sleep_until(line->reserve(static_cast<std::size_t>(got)));
        if (!sendAll(to, buffer, static_cast<std::size_t>(got))) break;
    }
    ::shutdown(to, SHUT_WR);
    ::shutdown(from, SHUT_RD);
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void noDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void serve(int client, int upstreamPort, Line& line) {
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(upstreamPort);
    if (upstream < 0 || ::connect(upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("paced link: connecting upstream");
        if (upstream >= 0) ::close(upstream);
        ::close(client);
        return;
    }
    noDelay(client);
    noDelay(upstream);
    std::thread requests(relay, client, upstream, nullptr);
    relay(upstream, client, &line);
    requests.join();
    ::close(upstream);
    ::close(client);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LISTEN_PORT UPSTREAM_PORT BYTES_PER_SECOND\n", argv[0]);
        return 2;
    }
    const int listenPort = std::atoi(argv[1]);
    const int upstreamPort = std::atoi(argv[2]);
    const double rate = std::atof(argv[3]);
    // A line's queue: four pieces may go at once after an idle spell.
    Line line(rate, 4.0 * pieceBytes);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopback(listenPort);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        std::perror("paced link: listening");
        return 1;
    }
    // One thread per connection, kept until the process is killed: a
    // benchmark makes a few connections.
    std::vector<std::jthread> connections;
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client >= 0) connections.emplace_back(serve, client, upstreamPort, std::ref(line));
    }
}
