#include "platform/HttpClient.h"
#include "tests/common/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

namespace arvenhold::platform {
namespace {

// Byte i depends on its position, so lost, repeated or swapped pieces change the result. The
// product alone repeats after 256 bytes; i / 977 shifts it along the way. Byte 0 and byte 256 are
// both 0, but byte 1024 is 0 + 1 = 1.
std::string patternedBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return bytes;
}

class HttpClientRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server.Get("/text", [this](const httplib::Request&, httplib::Response& res) {
            ++textHits;
            // The length is given because the body holds a zero byte: 10 + 2 + 6 + 1 + 4 = 23
            // bytes. Without it the body would end after "second".
            res.set_content("first line\r\nsecond\0line", 23, "text/plain");
        });
        server.server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            // The redirect points at a route that counts its hits, so following it leaves a trace
            // in textHits.
            if (res.status == 301) res.set_header("Location", "/text");
            res.set_content("status page", "text/html");
        });
        server.server.Get("/large", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(large, "application/octet-stream");
        });
        // A body that never ends, in chunks of 64 KiB.
        server.server.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
                // Counted before the write, so the total also includes a chunk that the closed
                // connection no longer takes.
                endlessSent += chunk.size();
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server.server.Get("/dated", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Last-Modified", "Tue, 15 Dec 2026 10:00:00 GMT");
            res.set_content("dated", "text/plain");
        });
        server.server.Get(R"(/busy/(.*))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 503;
            // The part of the path after /busy/ becomes the header value, which lets a test choose
            // it by URL alone.
            res.set_header("Retry-After", req.matches[1].str());
        });
        // Registered last because the server takes the first route that matches; placed earlier,
        // this pattern would swallow the routes above.
        server.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(seenMutex);
            seen = req;
            res.set_content("seen", "text/plain");
        });
        server.start();
    }

    // Returns a copy made under the lock, so a test can go on examining it while a later request
    // replaces the original.
    httplib::Request lastSeen() {
        std::lock_guard lock(seenMutex);
        return seen;
    }

    // This and the other data the handlers use are declared ahead of the server, so they are
    // destroyed after it. The odd 17 bytes keep the size from being a multiple of a usual buffer
    // size, so a mishandled last piece shows.
    const std::string large = patternedBytes(3 * 1024 * 1024 + 17);
    const std::string chunk = std::string(64 * 1024, 'x');
    std::atomic<std::size_t> endlessSent{0};
    std::atomic<int> textHits{0};
    std::mutex seenMutex;
    httplib::Request seen;
    testing::LoopbackServer server;
    HttpClient client;
};

TEST_F(HttpClientRequestTest, TextBodyArrivesAsSent) {
    EXPECT_EQ(client.Get(server.url("/text")), std::string("first line\r\nsecond\0line", 23));
}

TEST_F(HttpClientRequestTest, StatusOutsideSuccessRaisesProtocolErrorWithThatStatus) {
    for (int status : {404, 500, 301, 302, 403}) {
        SCOPED_TRACE(status);
        try {
            client.Get(server.url("/status/" + std::to_string(status)));
            ADD_FAILURE() << "no error raised";
        } catch (const HttpProtocolError& error) {
            EXPECT_EQ(error.status(), status);
            // The status must also appear in the message text, not only in status().
            EXPECT_NE(std::string(error.what()).find(std::to_string(status)), std::string::npos);
        }
    }
    // The counter starts at 0 for each test, and none of the requests above asks for /text
    // directly.
    EXPECT_EQ(textHits, 0) << "a redirect was followed";
    EXPECT_EQ(client.Get(server.url("/status/200")), "status page");
}

TEST_F(HttpClientRequestTest, BodyGoesIntoFileDescriptorUnchanged) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The client writes to the bare descriptor, past the stream's own buffer. The stream is used
    // only afterwards, and the rewind is needed because the writes left the shared file position
    // at the end.
    client.GetToFile(server.url("/large"), fileno(file));
    std::rewind(file);
    std::string written;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) written.append(buffer, n);
    std::fclose(file);
    EXPECT_EQ(written.size(), large.size());
    // Compared as a plain condition, so a mismatch does not print two bodies of 3 MiB.
    EXPECT_TRUE(written == large);
}

// A text body is held only up to the caller's bound: one byte past it ends
// the transfer, also one that would never end by itself.
TEST_F(HttpClientRequestTest, TextBodyPastItsBoundEndsTheTransfer) {
    EXPECT_TRUE(client.Get(server.url("/large"), large.size()) == large) << "a body of exactly the bound";
    // The body has 3145745 bytes: a bound of 3145745 lets it through above, and 3145744 must
    // throw.
    EXPECT_THROW(client.Get(server.url("/large"), large.size() - 1), HttpBodyTooLarge);
    EXPECT_THROW(client.Get(server.url("/endless"), 1 << 20), HttpBodyTooLarge);
    // The bound is 1 MiB, or 16 chunks, but the server may send on into socket buffers until it
    // notices the closed connection. The 64 MiB limit leaves room for that and still catches a
    // client that keeps reading.
    EXPECT_LT(endlessSent.load(), std::size_t{64} << 20) << "the endless body was read on";
    EXPECT_EQ(client.Get(server.url("/text"), 64), std::string("first line\r\nsecond\0line", 23))
        << "the client works again";
}

TEST_F(HttpClientRequestTest, SinkSeesTheBodyInPieces) {
    std::string received;
    int pieces = 0;
    client.Get(server.url("/large"), [&](const char* data, std::size_t size) {
        received.append(data, size);
        ++pieces;
    });
    EXPECT_TRUE(received == large);
    // A single call with the whole body would satisfy the comparison above, so the number of calls
    // is checked too.
    EXPECT_GT(pieces, 1);
}

TEST_F(HttpClientRequestTest, RequestCarriesUserAgentAndAcceptHeader) {
    client.Get(server.url("/headers"));
    auto request = lastSeen();
    EXPECT_EQ(request.get_header_value("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(request.get_header_value("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(request.get_header_value_count("Accept"), 1u);
    // The client offers no compression, so a server has no reason to send an encoded body.
    EXPECT_FALSE(request.has_header("Accept-Encoding"));
    EXPECT_EQ(request.version, "HTTP/1.1");

    client.setUserAgent("LAUNCHPAD_X_AGENT_SKYGATE");
    client.Get(server.url("/headers"));
    // The record has to be fetched again, since the earlier copy still holds the first request.
    // Changing the agent must leave the Accept header as it was.
    request = lastSeen();
    EXPECT_EQ(request.get_header_value("User-Agent"), "LAUNCHPAD_X_AGENT_SKYGATE");
    EXPECT_EQ(request.get_header_value("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
}

TEST_F(HttpClientRequestTest, PathGoesOnTheWireWithForwardSlashesAndNothingElseChanged) {
    struct Case {
        std::string asked;
        std::string path;
    };
    // Doubled slashes and dot segments must survive. In the second case only the backslashes turn,
    // so "/\\system" in the source becomes "//system" and is not merged into one slash.
    const Case cases[] = {
        {"/patchlist_1//patchlist.patchl", "/patchlist_1//patchlist.patchl"},
        {"/patchlist_1/\\system\\game.exe.zip", "/patchlist_1//system/game.exe.zip"},
        {"/a/../b/./c", "/a/../b/./c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        client.Get(server.url(c.asked));
        EXPECT_EQ(lastSeen().path, c.path);
    }
}

// The change to forward slashes stops at the question mark: the backslash in the path is turned,
// the one in the value of "name" is not.
TEST_F(HttpClientRequestTest, BackslashesAfterQueryStartAreKept) {
    client.Get(server.url("/dir\\file?name=a\\b"));
    auto request = lastSeen();
    EXPECT_EQ(request.path, "/dir/file");
    EXPECT_EQ(request.get_param_value("name"), "a\\b");
}

// The validator and the Retry-After that the resilient download relies on;
// ranges themselves are covered with the download.
TEST_F(HttpClientRequestTest, AnswerCarriesItsValidatorAndRetryAfter) {
    std::FILE* file = std::tmpfile();
    HttpAnswer answer;
    client.GetToFile(server.url("/dated"), fileno(file), {}, answer);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.validator, "Tue, 15 Dec 2026 10:00:00 GMT");
    EXPECT_EQ(answer.bodyBytes, 5);
    std::fclose(file);

    // A count of seconds is passed on, and 0 stays distinct from -1, which stands for a value that
    // gives no usable wait, such as a word or a negative number.
    const std::vector<std::pair<std::string, long>> cases = {{"7", 7}, {"0", 0}, {"tomorrow", -1}, {"-3", -1}};
    for (const auto& [header, seconds] : cases) {
        try {
            client.Get(server.url("/busy/" + header));
            ADD_FAILURE() << "no error for " << header;
        } catch (const HttpProtocolError& error) {
            EXPECT_EQ(error.status(), 503);
            EXPECT_EQ(error.retryAfterSeconds(), seconds) << header;
        }
    }
}

TEST_F(HttpClientRequestTest, RangedRequestCarriesRangeAndIfRange) {
    std::FILE* file = std::tmpfile();
    HttpAnswer answer;
    // The transfer starts at offset 2, and the validator is handed over with its quotes, which
    // have to arrive unchanged in If-Range.
    client.GetToFile(server.url("/headers"), fileno(file), {2, "\"v1\""}, answer);
    EXPECT_EQ(answer.status, 206);
    EXPECT_EQ(answer.bodyBytes, 2);  // "seen" from byte 2
    auto request = lastSeen();
    EXPECT_EQ(request.get_header_value("Range"), "bytes=2-");
    EXPECT_EQ(request.get_header_value("If-Range"), "\"v1\"");
    // A plain request afterwards shows that the range belongs to one request and does not stick to
    // the client.
    client.Get(server.url("/headers"));
    EXPECT_FALSE(lastSeen().has_header("Range"));
    std::fclose(file);
}

}  // namespace
}  // namespace arvenhold::platform
