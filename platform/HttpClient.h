#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace arvenhold::platform {

// Any failure of a request other than an error status: no connection, a name
// that does not resolve, a time-out, a connection that drops, a disconnect.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server answered with a status outside 2xx (3xx included: redirects are
// never followed).
class HttpProtocolError : public HttpError {
public:
    HttpProtocolError(int status, const std::string& what, long retryAfterSeconds = -1)
        : HttpError(what), status_(status), retryAfterSeconds_(retryAfterSeconds) {}
    int status() const { return status_; }
    // The answer's Retry-After in seconds; -1 when it gave none (or a date).
    long retryAfterSeconds() const { return retryAfterSeconds_; }

private:
    int status_;
    long retryAfterSeconds_;
};

// The transfer was ended by Disconnect() or the stop condition.
class HttpDisconnected : public HttpError {
public:
    using HttpError::HttpError;
};

// Where a ranged download starts: from byte `from` of the stream, on the
// condition that the stream still carries the validator `ifRange` (its ETag,
// or its Last-Modified date when it has no ETag).
//
// A bounded range asks for the bytes `from` to `to` (both included) alone:
// the file holds the stream's bytes from `base` on, so its byte 0 is the
// stream's byte `base`, and a 206 answer must state exactly the asked bytes
// and, when `streamBytes` is not negative, that total (its Content-Range);
// any other 206 answer throws HttpRangeMismatch before its first byte.
struct HttpRange {
    std::int64_t from = 0;
    std::string ifRange;
    std::int64_t to = -1;  // -1: to the end of the stream
    std::int64_t base = 0;
    std::int64_t streamBytes = -1;

    bool bounded() const { return to >= 0; }
};

// A partial answer for other bytes than the bounded range asked for, or of
// a stream of another size: the host serves another stream.
class HttpRangeMismatch : public HttpError {
public:
    using HttpError::HttpError;
};

// What the answer said about its body. Filled as soon as the header is in,
// so it holds also when the transfer fails afterwards.
struct HttpAnswer {
    long status = 0;             // 206 when the range was honoured, 200 for the whole stream
    std::string validator;       // ETag, else Last-Modified, else empty
    std::int64_t bodyBytes = 0;  // bytes of this answer's body received
};

// The body came more slowly than the minimum rate the client was given
// (setMinimumRate): the transfer was ended as one that stalled.
class HttpTooSlow : public HttpError {
public:
    using HttpError::HttpError;
};

// A body fetched into text grew past the bound its caller set; the transfer
// was ended there, so no more than the bound was ever held.
class HttpBodyTooLarge : public HttpError {
public:
    using HttpError::HttpError;
};

// A blocking HTTP/1.1 GET client over libcurl, one transfer at a time.
//  - Every request carries the accept header
//    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8" and the
//    user agent (default "Mozilla/3.0 (compatible; Indy Library)").
//  - Backslashes in the URL become forward slashes up to the first "?" or "#";
//    nothing else is escaped.
//  - No time-outs unless set; the read time-out is the longest wait for the
//    next bytes (the stall watchdog: it fails the transfer with HttpError),
//    the total time-out the longest a whole request may take. Interim
//    answers (1xx) are no sign of life: only the real answer's header and
//    body bytes hold the watchdog off.
//  - No minimum rate unless set; with one, a transfer whose body brings
//    fewer bytes than the rate asks over a window fails with HttpTooSlow.
//  - No rate limit unless set; the limit caps the bytes received per second.
//  - Three work events per 2xx response body: begin (with the announced
//    length, 0 when none), progress (bytes of this body so far), end (also
//    when the transfer fails once the body has begun).
//  - Disconnect() from any thread ends the transfer under way at once, also
//    one that is stalled; that transfer fails with HttpError. A later request
//    works again.
// HttpClient.cpp is longer than the other units: libcurl's callbacks, the
// watchdogs and the header parsing share one transfer's state (Impl), which
// split over files would be open to all of them.
class HttpClient {
public:
    using Sink = std::function<void(const char* data, std::size_t size)>;

    static constexpr const char* defaultUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
    static constexpr const char* acceptHeader = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setConnectTimeoutMs(long ms);
    void setReadTimeoutMs(long ms);
    // From the start of the request (name look-up and connecting included)
    // to the end of the body; 0 for none.
    void setTotalTimeoutMs(long ms);
    // Each `window` from the connection being ready on, the body must bring
    // at least bytesPerSecond * window bytes; 0 for no minimum. A transfer
    // that ends within a window is never too slow.
    void setMinimumRate(std::int64_t bytesPerSecond, std::chrono::milliseconds window);
    void setUserAgent(std::string agent);
    // 0 lifts the limit.
    void setMaxReceiveBytesPerSecond(std::int64_t bytesPerSecond);

    // Bound of a text body for a caller that names none: far above any text
    // the launcher fetches, so that no host can make it hold more.
    static constexpr std::size_t defaultMaxTextBytes = std::size_t{64} << 20;

    // GET into text: the body's bytes as they came. A body longer than
    // `maxBytes` ends the transfer as soon as it passes the bound and throws
    // HttpBodyTooLarge.
    std::string Get(const std::string& url, std::size_t maxBytes = defaultMaxTextBytes);
    // GET into a sink that receives the body as it arrives. An exception
    // thrown by the sink ends the transfer and is rethrown.
    void Get(const std::string& url, const Sink& sink);
    // GET into an open file descriptor.
    void GetToFile(const std::string& url, int fd);
    // GET from `range.from` into `fd`, which is first cut to that length
    // (less `range.base`) and positioned at its end. With from > 0, or a
    // bounded range, the request carries "Range: bytes=from-" (with `to`
    // when bounded) and "If-Range"; a 200 answer (the range ignored,
    // or the validator changed) empties the file and writes the whole
    // stream. `answer` tells which it was. Throws as Get() does; a file that
    // cannot be cut or written throws std::system_error.
    void GetToFile(const std::string& url, int fd, const HttpRange& range, HttpAnswer& answer);

    // Any thread: ends the transfer under way.
    void Disconnect();

    // A condition that also ends a transfer as a disconnect does: it is read
    // when a transfer begins, so a caller that sets it and then calls
    // Disconnect() ends the next transfer even when the disconnect came just
    // before that transfer started. Set before the first request.
    void StopWhen(std::function<bool()> condition);

    std::function<void(std::int64_t announced)> OnWorkBegin;
    std::function<void(std::int64_t received)> OnWork;
    std::function<void()> OnWorkEnd;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arvenhold::platform
