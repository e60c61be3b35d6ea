#include "platform/HttpClient.h"
#include "tests/common/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace arvenhold::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A loopback port that nothing listens on: bound once to learn a free one,
// then closed again.
int closedLoopbackPort() {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(sock);
    return ntohs(address.sin_port);
}

// A host on loopback that takes each request and answers it with nothing
// but interim "100 Continue" answers, one every 50 ms, for 20 s.
class InterimOnlyHost {
public:
    InterimOnlyHost() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~InterimOnlyHost() {
        stopped_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    InterimOnlyHost(const InterimOnlyHost&) = delete;
    InterimOnlyHost& operator=(const InterimOnlyHost&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    void serve() {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        char request[4096];
        (void)::recv(connection, request, sizeof request, 0);
        const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
        for (int i = 0; i < 400 && !stopped_; ++i) {
            if (::send(connection, interim.data(), interim.size(), MSG_NOSIGNAL) < 0) break;
            std::this_thread::sleep_for(50ms);
        }
        ::close(connection);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

// Expects `request` to fail with an HttpError that is not an error status.
template <typename Request>
void expectTransportFailure(Request request) {
    try {
        request();
        ADD_FAILURE() << "the request succeeded";
    } catch (const HttpProtocolError& error) {
        ADD_FAILURE() << "an error status " << error.status() << " instead of a transport failure";
    } catch (const HttpError&) {
    }
}

class HttpClientInterruptionTest : public ::testing::Test {
protected:
    static constexpr auto serverStall = 30s;
    // Longer than any wait a busy machine adds, shorter than the stalls and
    // time-outs that a broken interruption would wait for: only a hang
    // crosses it.
    static constexpr auto hangBound = 15s;

    void SetUp() override {
        server.server.Get(
            "/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
        // Answers nothing at all for a long time.
        server.server.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            requestArrived.set_value();
            server.stall(serverStall);
            res.set_content("late", "text/plain");
        });
        // Sends the first part of the body, then nothing for a long time.
        server.server.Get("/stalled-body", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100'000, "application/octet-stream",
                                     [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0) return sink.write(std::string(1000, 's').data(), 1000);
                                         requestArrived.set_value();
                                         server.stall(serverStall);
                                         return false;
                                     });
        });
        // One byte at a time with pauses shorter than the read time-out used
        // against it, for longer than that time-out in total.
        server.server.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 8) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(150ms);
                return sink.write("t", 1);
            });
        });
        server.start();
    }

    // Disconnects the client from another thread a while after the server has
    // seen the request, when the client has settled into waiting for bytes;
    // returns when the disconnect was made.
    std::future<Clock::time_point> disconnectOnceArrived() {
        return std::async(std::launch::async, [this] {
            requestArrived.get_future().wait();
            std::this_thread::sleep_for(500ms);
            const auto at = Clock::now();
            client.Disconnect();
            return at;
        });
    }

    // Declared first so that it outlives the server's handlers.
    std::promise<void> requestArrived;
    testing::LoopbackServer server;
    HttpClient client;
};

TEST_F(HttpClientInterruptionTest, RefusedConnectionFailsQuickly) {
    client.setConnectTimeoutMs(60000);
    const auto start = Clock::now();
    expectTransportFailure([&] { client.Get("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/"); });
    EXPECT_LT(Clock::now() - start, hangBound);
}

TEST_F(HttpClientInterruptionTest, ReadTimeOutEndsSilentTransfer) {
    client.setReadTimeoutMs(300);
    const auto start = Clock::now();
    expectTransportFailure([&] { client.Get(server.url("/silent")); });
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, hangBound);
}

TEST_F(HttpClientInterruptionTest, ReadTimeOutBoundsEachWaitNotTheWholeTransfer) {
    client.setReadTimeoutMs(600);
    EXPECT_EQ(client.Get(server.url("/trickle")), "tttttttt");
}

// Interim answers are no sign of life: a host that sends nothing else is a
// stalled one.
TEST_F(HttpClientInterruptionTest, InterimAnswersDoNotHoldOffTheReadTimeOut) {
    InterimOnlyHost host;
    client.setReadTimeoutMs(300);
    const auto start = Clock::now();
    expectTransportFailure([&] { client.Get(host.url()); });
    EXPECT_LT(Clock::now() - start, 10s);  // the host goes on for 20 s
}

// Each window must bring its share of the minimum rate; a transfer that
// ends within a window is never too slow.
TEST_F(HttpClientInterruptionTest, BodyBelowTheMinimumRateIsTooSlow) {
    client.setReadTimeoutMs(5000);
    client.setMinimumRate(100, 400ms);  // 40 bytes a window; the trickle brings about 3
    const auto start = Clock::now();
    EXPECT_THROW(client.Get(server.url("/trickle")), HttpTooSlow);
    EXPECT_LT(Clock::now() - start, 1000ms);  // the trickle takes 1.2 s

    client.setMinimumRate(std::int64_t{1} << 30, 2000ms);
    EXPECT_EQ(client.Get(server.url("/text")), "fine");
    client.setMinimumRate(4, 400ms);
    EXPECT_EQ(client.Get(server.url("/trickle")), "tttttttt");
}

TEST_F(HttpClientInterruptionTest, DisconnectEndsStalledTransferAtOnce) {
    for (const std::string path : {"/silent", "/stalled-body"}) {
        SCOPED_TRACE(path);
        requestArrived = {};
        int ends = 0;
        client.OnWorkEnd = [&] { ++ends; };
        auto disconnected = disconnectOnceArrived();
        expectTransportFailure([&] { client.Get(server.url(path)); });
        EXPECT_LT(Clock::now() - disconnected.get(), hangBound);
        EXPECT_EQ(ends, path == "/silent" ? 0 : 1);
        EXPECT_EQ(client.Get(server.url("/text")), "fine") << "the client works again";
    }
}

TEST_F(HttpClientInterruptionTest, DisconnectWithoutTransferLeavesNextRequestAlone) {
    client.Disconnect();
    EXPECT_EQ(client.Get(server.url("/text")), "fine");
    client.Disconnect();
    EXPECT_EQ(client.Get(server.url("/text")), "fine");
}

// A cancel that sets the stop condition and disconnects just before the next
// request begins still ends that request, instead of letting it stall.
TEST_F(HttpClientInterruptionTest, StopConditionEndsRequestsThatBeginAfterTheDisconnect) {
    std::atomic<bool> cancelled{false};
    client.StopWhen([&] { return cancelled.load(); });
    EXPECT_EQ(client.Get(server.url("/text")), "fine");
    cancelled = true;
    client.Disconnect();
    const auto start = Clock::now();
    expectTransportFailure([&] { client.Get(server.url("/silent")); });
    EXPECT_LT(Clock::now() - start, hangBound);
}

}  // namespace
}  // namespace arvenhold::platform
