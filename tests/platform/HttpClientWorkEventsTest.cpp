#include "platform/HttpClient.h"
#include "tests/common/LoopbackServer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace arvenhold::platform {
namespace {

// The meaning of the value depends on the kind: the announced length for Begin, the bytes received
// so far for Work, and a plain 0 for End.
struct WorkEvent {
    enum Kind { Begin, Work, End } kind;
    std::int64_t value;
};

class HttpClientWorkEventsTest : public ::testing::Test {
protected:
    static constexpr std::size_t sizedLength = 1'500'000;
    static constexpr std::size_t droppedLength = 100'000;

    void SetUp() override {
        server.server.Get("/sized", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(sizedLength, 'x'), "application/octet-stream");
        });
        server.server.Get("/empty",
                          [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        server.server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                // The offset counts what has been sent, so calls at 0, 1000 and 2000 send a piece
                // each and the call at 3000 closes the body. No total length is announced to the
                // client.
                if (offset >= 3 * 1000) {
                    sink.done();
                    return true;
                }
                return sink.write(std::string(1000, 'c').data(), 1000);
            });
        });
        server.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // Announces more than it sends, then closes the connection.
        server.server.Get("/dropped", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(droppedLength, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // Refusing the second call breaks the transfer off after
                                         // 4096 of the 100000 announced bytes.
                                         if (offset > 0) return false;
                                         return sink.write(std::string(4096, 'd').data(), 4096);
                                     });
        });
        server.start();

        // Installed for every test of the fixture; a test that needs other behaviour assigns over
        // a single handler and keeps the rest.
        client.OnWorkBegin = [this](std::int64_t announced) { events.push_back({WorkEvent::Begin, announced}); };
        client.OnWork = [this](std::int64_t received) { events.push_back({WorkEvent::Work, received}); };
        client.OnWorkEnd = [this] { events.push_back({WorkEvent::End, 0}); };
    }

    // Checks begin first, end last and once, and progress that only grows,
    // ending at `lastProgress`.
    void expectOneBodyReported(std::int64_t announced, std::int64_t lastProgress) {
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.front().kind, WorkEvent::Begin);
        EXPECT_EQ(events.front().value, announced);
        EXPECT_EQ(events.back().kind, WorkEvent::End);
        std::int64_t progress = 0;
        // Walks only the events between the first and the last. Each value must exceed the one
        // before, starting from 0, so a repeated or zero progress report fails, and so does a
        // second Begin or End in the middle. With no Work events, progress stays 0 and matches
        // only an expected 0.
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            ASSERT_EQ(events[i].kind, WorkEvent::Work) << "event " << i;
            EXPECT_GT(events[i].value, progress);
            progress = events[i].value;
        }
        EXPECT_EQ(progress, lastProgress);
    }

    testing::LoopbackServer server;
    HttpClient client;
    std::vector<WorkEvent> events;
};

TEST_F(HttpClientWorkEventsTest, BodyWithLengthReportsBeginProgressAndEnd) {
    client.Get(server.url("/sized"));
    expectOneBodyReported(sizedLength, sizedLength);
}

TEST_F(HttpClientWorkEventsTest, ChunkedBodyAnnouncesNothing) {
    EXPECT_EQ(client.Get(server.url("/chunked")).size(), 3000u);
    // Without a length in the answer, Begin carries 0, so a handler has to read 0 as "not known"
    // as well as "empty".
    expectOneBodyReported(0, 3000);
}

TEST_F(HttpClientWorkEventsTest, EmptyBodyStillBeginsAndEnds) {
    client.Get(server.url("/empty"));
    // Exactly two events: no Work is reported when there are no bytes.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, WorkEvent::Begin);
    EXPECT_EQ(events[1].kind, WorkEvent::End);
}

TEST_F(HttpClientWorkEventsTest, EachRequestCountsFromZero) {
    client.Get(server.url("/chunked"));
    // Drops the first request's events so that only the second is judged. A count carried over
    // would end at 6000 instead of 3000.
    events.clear();
    client.Get(server.url("/chunked"));
    expectOneBodyReported(0, 3000);
}

TEST_F(HttpClientWorkEventsTest, ErrorStatusReportsNothing) {
    EXPECT_THROW(client.Get(server.url("/missing")), HttpProtocolError);
    // The error page has a body of its own, but it must not show up as progress, not even as a
    // Begin.
    EXPECT_TRUE(events.empty());
}

TEST_F(HttpClientWorkEventsTest, DroppedConnectionFailsAndStillEnds) {
    try {
        client.Get(server.url("/dropped"));
        ADD_FAILURE() << "a short body was accepted";
    } catch (const HttpProtocolError&) {
        ADD_FAILURE() << "a dropped connection is not an error status";
    } catch (const HttpError&) {
    }
    ASSERT_FALSE(events.empty());
    // Begin reports the length the server promised, although the transfer falls short of it.
    EXPECT_EQ(events.front().value, static_cast<std::int64_t>(droppedLength));
    EXPECT_EQ(events.back().kind, WorkEvent::End);
    // The event just before End has to be a Work event with less than the full length. Were no
    // progress reported, this would be Begin with its 100000, and the check would fail.
    EXPECT_LT(events[events.size() - 2].value, static_cast<std::int64_t>(droppedLength));
}

TEST_F(HttpClientWorkEventsTest, SinkExceptionEndsTransferAndReachesCaller) {
    // A type local to this test, so the exception that arrives can only be the one thrown by the
    // sink and not an error of the client's own.
    struct DiskFull : std::runtime_error {
        DiskFull() : std::runtime_error("disk full") {}
    };
    int calls = 0;
    EXPECT_THROW(client.Get(server.url("/sized"),
                            [&](const char*, std::size_t) {
                                ++calls;
                                throw DiskFull();
                            }),
                 DiskFull);
    // The first piece already throws, and no further piece may be offered after that.
    EXPECT_EQ(calls, 1);
    // Begin and End only: the piece that the sink did not accept is not reported as work.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.back().kind, WorkEvent::End);
    EXPECT_EQ(client.Get(server.url("/chunked")).size(), 3000u) << "the client stays usable";
}

TEST_F(HttpClientWorkEventsTest, HandlerExceptionEndsTransferAndReachesCaller) {
    // Replaces the recording handler, so Begin leaves no entry in the list; the single event
    // expected below is the End, which is raised even though the handler for Begin threw.
    client.OnWorkBegin = [](std::int64_t) { throw std::logic_error("step failed"); };
    EXPECT_THROW(client.Get(server.url("/sized")), std::logic_error);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.back().kind, WorkEvent::End);
}

}  // namespace
}  // namespace arvenhold::platform
