// The server's connection limits, shortened so that a cut-off shows within
// a second; every wall-clock bound here only catches a hang.
#include "tools/publish/BoundedHttpServer.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string_view>
#include <thread>

#include "tests/publish/RawHttp.h"
#include "tests/publish/SlowClient.h"

namespace arvenhold::publish::testing {
namespace {
using namespace std::chrono_literals;

constexpr auto hangBound = 20s;

ConnectionLimits shortLimits() {
    ConnectionLimits limits;
    limits.idle = 300ms;
    limits.request = 500ms;
    return limits;
}

// A BoundedHttpServer answering GET /hello on a free port of 127.0.0.1.
class RunningServer {
public:
    explicit RunningServer(const ConnectionLimits& limits) : server_(limits) {
        server_.Get("/hello",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~RunningServer() {
        stop();
        if (thread_.joinable()) thread_.join();
    }
    // Stops the server and waits up to `bound` for its listening call to
    // return (after every connection has ended); whether it did.
    bool stopWithin(std::chrono::seconds bound) {
        std::promise<void> done;
        auto stopped = done.get_future();
        std::thread([this, done = std::move(done)]() mutable {
            stop();
            thread_.join();
            done.set_value();
        }).detach();
        return stopped.wait_for(bound) == std::future_status::ready;
    }
    int port() const { return port_; }

private:
    void stop() {
        while (!server_.is_running() && thread_.joinable()) std::this_thread::yield();
        server_.stop();
    }

    BoundedHttpServer server_;
    int port_ = 0;
    std::thread thread_;
};

int answerCount(const std::string& bytes) {
    constexpr std::string_view status = "HTTP/1.1 200 OK\r\n";
    int count = 0;
    for (auto at = bytes.find(status); at != std::string::npos; at = bytes.find(status, at + 1)) ++count;
    return count;
}

TEST(BoundedHttpServer, ClosesWithoutAnswerAConnectionWhoseRequestDoesNotComeInTime) {
    RunningServer server(shortLimits());
    SlowClient silent(server.port(), {}, 0ms);
    SlowClient dribbling(server.port(), dribbledHead("/hello"), 50ms);
    SlowClient unfinished(server.port(), {"GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n"}, 0ms);
    for (SlowClient* client : {&silent, &dribbling, &unfinished}) {
        ASSERT_TRUE(client->waitUntilClosed(hangBound));
        EXPECT_EQ(client->received(), "");
    }
}

TEST(BoundedHttpServer, AnswersSeveralRequestsOnOneConnectionUpToItsCount) {
    ConnectionLimits limits = shortLimits();
    limits.requestsPerConnection = 2;
    RunningServer server(limits);
    const std::string request = "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct {
        std::vector<std::string> pieces;
        int answers;
    } cases[] = {
        {{request}, 1},                    // closed when the next request does not come
        {{request, request, request}, 2},  // kept alive; the third comes past the count
        {{request + request}, 1},          // pipelined: closed after the first answer
    };
    for (const auto& c : cases) {
        SlowClient client(server.port(), c.pieces, 100ms);
        ASSERT_TRUE(client.waitUntilClosed(hangBound));
        EXPECT_EQ(answerCount(client.received()), c.answers) << client.received();
    }
}

// Slow clients that hold every worker make the server refuse the next
// connection at once, never keep it waiting; once they are cut off, the
// server answers again.
TEST(BoundedHttpServer, SlowClientsCannotHoldEveryWorker) {
    ConnectionLimits limits = shortLimits();
    limits.maxWorkers = 2;
    RunningServer server(limits);
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (int i = 0; i < 6; ++i)
        slow.push_back(std::make_unique<SlowClient>(server.port(), dribbledHead("/hello"), 100ms));
    std::this_thread::sleep_for(100ms);  // the server takes the slow ones in first
    std::string body;
    for (const auto deadline = std::chrono::steady_clock::now() + hangBound;
         body.empty() && std::chrono::steady_clock::now() < deadline;) {
        auto answer = std::async(std::launch::async, [&server] { return rawRequest(server.port(), "GET", "/hello"); });
        ASSERT_EQ(answer.wait_for(hangBound), std::future_status::ready);
        const RawAnswer got = answer.get();
        if (got.status == 200)
            body = got.body;
        else
            EXPECT_EQ(got.status, 503);
    }
    slow.clear();
    EXPECT_EQ(body, "hello");
}

// Connections that hold every worker (idle ones here, kept for a minute)
// leave the next request a 503 with Retry-After at once instead of a wait.
TEST(BoundedHttpServer, RefusesAtOnceWhatNoWorkerCanTake) {
    ConnectionLimits limits = shortLimits();
    limits.maxWorkers = 2;
    limits.idle = 60s;
    RunningServer server(limits);
    std::vector<std::unique_ptr<SlowClient>> idle;
    for (int i = 0; i < 2; ++i)
        idle.push_back(std::make_unique<SlowClient>(server.port(), std::vector<std::string>{}, 0ms));
    std::this_thread::sleep_for(100ms);

    auto answer = std::async(std::launch::async, [&server] { return rawRequest(server.port(), "GET", "/hello"); });
    const bool answered = answer.wait_for(hangBound) == std::future_status::ready;
    idle.clear();  // frees the workers, so that a late answer ends the test either way
    ASSERT_TRUE(answered);
    const RawAnswer refused = answer.get();
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.header("retry-after"), "10");
    EXPECT_EQ(refused.body, "");
}

TEST(BoundedHttpServer, StopsWhileAClientIsStillSending) {
    ConnectionLimits limits;
    limits.request = 1h;
    auto server = std::make_unique<RunningServer>(limits);
    SlowClient dribbling(server->port(), dribbledHead("/hello"), 100ms);
    std::this_thread::sleep_for(300ms);
    const bool stopped = server->stopWithin(hangBound);
    if (!stopped) (void)server.release();  // its thread still runs: leave it rather than wait an hour
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(dribbling.waitUntilClosed(hangBound));
}

}  // namespace
}  // namespace arvenhold::publish::testing
