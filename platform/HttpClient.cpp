#include "platform/HttpClient.h"

#include "platform/File.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

namespace arvenhold::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait may last when no read time-out bounds it. libcurl's own
// timers and a disconnect end the wait earlier.
constexpr int idleWaitMs = 60'000;

void initialiseCurlOnce() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) throw HttpError(curl_easy_strerror(result));
}

// Backslashes become forward slashes in the part before the query or the
// fragment; the rest of the address goes out as given.
std::string withForwardSlashes(std::string url) {
    const auto pathEnd = std::min(url.find_first_of("?#"), url.size());
    std::replace(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(pathEnd), '\\', '/');
    return url;
}

bool isSuccess(long status) { return status >= 200 && status < 300; }

std::string trimmedLine(const char* data, std::size_t size) {
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// The value of header `name` ("Name: value") in `line`, names compared
// without regard to case; nullopt when the line is another header.
std::optional<std::string> headerValue(const std::string& line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return std::nullopt;
    const auto start = line.find_first_not_of(" \t", name.size() + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
}

// Retry-After in seconds; an HTTP date or anything else reads as none.
long retryAfterSeconds(const std::string& value) {
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stol(value);
}

// Cuts `fd` to `length` bytes and puts its position at the end.
void cutTo(int fd, std::int64_t length) {
    if (!cutFile(fd, length)) throw std::system_error(errno, std::generic_category(), "preparing the download file");
}

void writeAll(int fd, const char* data, std::size_t size) {
    if (!platform::writeAll(fd, data, size))
        throw std::system_error(errno, std::generic_category(), "writing the response body");
}

}  // namespace

// What one request has seen so far. Lives on the requesting thread's stack.
struct HttpTransfer {
    HttpTransfer(const HttpClient::Sink& sink, HttpAnswer& answer) : sink(sink), answer(answer) {}

    const HttpClient::Sink& sink;
    HttpAnswer& answer;
    std::string statusLine;
    long status = 0;
    long retryAfter = -1;
    std::string etag;
    std::string lastModified;
    std::string contentRange;
    const HttpRange* range = nullptr;
    bool begun = false;
    // The answer under way is an interim one (1xx): the real one follows.
    bool interim = false;
    std::int64_t received = 0;
    // The read time-out counts from the connection being ready, then from
    // each arrival of bytes.
    bool awaitingBytes = false;
    Clock::time_point lastBytes;
    // The minimum rate is measured window by window: from windowStart, when
    // `received` stood at windowReceived.
    Clock::time_point windowStart;
    std::int64_t windowReceived = 0;
    bool tooSlow = false;
    std::exception_ptr callbackError;
};

struct HttpClient::Impl {
    explicit Impl(HttpClient& owner);

    void get(const std::string& url, const Sink& sink, const HttpRange& range, HttpAnswer& answer);
    void disconnect();

    HttpClient& owner;
    // Destroyed in reverse order: the multi handle goes before the easy handle
    // it may still hold.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers{nullptr, &curl_slist_free_all};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easyHandle{nullptr, &curl_easy_cleanup};
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multiHandle{nullptr, &curl_multi_cleanup};
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    long connectTimeoutMs = 0;
    long readTimeoutMs = 0;
    long totalTimeoutMs = 0;
    std::int64_t minBytesPerSecond = 0;
    std::chrono::milliseconds rateWindow{0};
    std::string userAgent = defaultUserAgent;
    std::int64_t maxReceiveBytesPerSecond = 0;

    std::mutex stateMutex;
    bool busy = false;
    std::atomic<bool> disconnected{false};
    std::function<bool()> stopCondition;
    HttpTransfer* transfer = nullptr;

private:
    void setFixedOptions();
    void setRequestHeaders(const HttpRange& range);
    void beginRequest();
    void endRequest();
    std::string drive();
    std::string completedFailure();
    bool readTimedOut(Clock::time_point now) const;
    bool belowMinimumRate(Clock::time_point now);
    int waitMs(Clock::time_point now) const;
    void finish(HttpTransfer& done, const std::string& failure);

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onConnected(void* self, char*, char*, int, int);
    size_t headerLine(const char* data, size_t size);
    size_t bodyBytes(const char* data, size_t size);
    void headersComplete();
    void headerField(const std::string& line);
};

HttpClient::Impl::Impl(HttpClient& owner) : owner(owner) {
    initialiseCurlOnce();
    easyHandle.reset(curl_easy_init());
    multiHandle.reset(curl_multi_init());
    easy = easyHandle.get();
    multi = multiHandle.get();
    if (!easy || !multi) throw HttpError("cannot create the HTTP client");
    setFixedOptions();
}

void HttpClient::Impl::setFixedOptions() {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // An empty proxy keeps every request direct, whatever the environment says.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Impl::onConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
}

void HttpClient::Impl::get(const std::string& url, const Sink& sink, const HttpRange& range, HttpAnswer& answer) {
    answer = {};
    HttpTransfer current{sink, answer};
    current.range = &range;
    curl_easy_setopt(easy, CURLOPT_URL, withForwardSlashes(url).c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(maxReceiveBytesPerSecond));
    setRequestHeaders(range);
    errorText[0] = '\0';
    transfer = &current;
    beginRequest();
    std::string failure;
    try {
        failure = drive();
    } catch (...) {
        endRequest();
        throw;
    }
    endRequest();
    finish(current, failure);
}

// The accept header, and for a ranged request its range and validator.
void HttpClient::Impl::setRequestHeaders(const HttpRange& range) {
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list{nullptr, &curl_slist_free_all};
    auto append = [&list](const std::string& line) {
        curl_slist* longer = curl_slist_append(list.get(), line.c_str());
        if (!longer) throw HttpError("cannot build the request headers");
        list.release();
        list.reset(longer);
    };
    append(std::string("Accept: ") + acceptHeader);
    if (range.from > 0 || range.bounded()) {
        append("Range: bytes=" + std::to_string(range.from) + "-" +
               (range.bounded() ? std::to_string(range.to) : std::string()));
        if (!range.ifRange.empty()) append("If-Range: " + range.ifRange);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list.get());
    headers = std::move(list);
}

// Marks the transfer as under way, so that a disconnect from now on ends it.
void HttpClient::Impl::beginRequest() {
    std::lock_guard lock(stateMutex);
    busy = true;
    disconnected = stopCondition && stopCondition();
}

void HttpClient::Impl::endRequest() {
    curl_multi_remove_handle(multi, easy);
    std::lock_guard lock(stateMutex);
    busy = false;
    transfer = nullptr;
}

void HttpClient::Impl::disconnect() {
    std::lock_guard lock(stateMutex);
    if (!busy) return;
    disconnected = true;
    curl_multi_wakeup(multi);
}

// Runs the transfer to its end. Returns why it failed, empty when libcurl
// completed it.
std::string HttpClient::Impl::drive() {
    if (disconnected) return "disconnected";
    if (CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) return curl_multi_strerror(added);
    for (;;) {
        int running = 0;
        if (CURLMcode performed = curl_multi_perform(multi, &running); performed != CURLM_OK)
            return curl_multi_strerror(performed);
        if (running == 0) return completedFailure();
        if (disconnected) return "disconnected";
        const auto now = Clock::now();
        if (readTimedOut(now)) return "read timed out";
        if (belowMinimumRate(now)) {
            transfer->tooSlow = true;
            return "fewer than " + std::to_string(minBytesPerSecond) + " bytes a second over " +
                   std::to_string(rateWindow.count()) + " ms";
        }
        curl_multi_poll(multi, nullptr, 0, waitMs(now), nullptr);
    }
}

std::string HttpClient::Impl::completedFailure() {
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &pending)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != easy) continue;
        if (message->data.result == CURLE_OK) return {};
        return errorText[0] ? errorText : curl_easy_strerror(message->data.result);
    }
    return "transfer ended without a result";
}

bool HttpClient::Impl::readTimedOut(Clock::time_point now) const {
    return readTimeoutMs > 0 && transfer->awaitingBytes &&
           now - transfer->lastBytes >= std::chrono::milliseconds(readTimeoutMs);
}

// At the end of each window: whether the body brought less than the
// window's share; a new window starts when it did not.
bool HttpClient::Impl::belowMinimumRate(Clock::time_point now) {
    if (minBytesPerSecond <= 0 || rateWindow.count() <= 0 || !transfer->awaitingBytes) return false;
    if (now - transfer->windowStart < rateWindow) return false;
    const std::int64_t wanted = minBytesPerSecond * rateWindow.count() / 1000;
    if (transfer->received - transfer->windowReceived < wanted) return true;
    transfer->windowStart = now;
    transfer->windowReceived = transfer->received;
    return false;
}

int HttpClient::Impl::waitMs(Clock::time_point now) const {
    if (!transfer->awaitingBytes) return idleWaitMs;
    auto deadline = now + std::chrono::milliseconds(idleWaitMs);
    if (readTimeoutMs > 0)
        deadline = std::min(deadline, transfer->lastBytes + std::chrono::milliseconds(readTimeoutMs));
    if (minBytesPerSecond > 0 && rateWindow.count() > 0)
        deadline = std::min(deadline, transfer->windowStart + rateWindow);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::clamp<long long>(left, 0, idleWaitMs));
}

// Ends the body's work events, then reports the first thing that went wrong:
// an exception of a handler or the sink, an error status, a failed transfer.
void HttpClient::Impl::finish(HttpTransfer& done, const std::string& failure) {
    if (done.begun && owner.OnWorkEnd) owner.OnWorkEnd();
    if (done.callbackError) std::rethrow_exception(done.callbackError);
    if (done.status >= 200 && !isSuccess(done.status))
        throw HttpProtocolError(static_cast<int>(done.status), done.statusLine, done.retryAfter);
    if (failure.empty()) return;
    if (disconnected) throw HttpDisconnected(failure);
    if (done.tooSlow) throw HttpTooSlow(failure);
    throw HttpError(failure);
}

int HttpClient::Impl::onConnected(void* self, char*, char*, int, int) {
    auto& transfer = *static_cast<Impl*>(self)->transfer;
    transfer.awaitingBytes = true;
    transfer.lastBytes = Clock::now();
    transfer.windowStart = transfer.lastBytes;
    transfer.windowReceived = transfer.received;
    return CURL_PREREQFUNC_OK;
}

size_t HttpClient::Impl::onHeader(char* data, size_t size, size_t count, void* self) {
    return static_cast<Impl*>(self)->headerLine(data, size * count);
}

size_t HttpClient::Impl::onBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<Impl*>(self)->bodyBytes(data, size * count);
}

// libcurl hands over the header one line at a time; the empty line closes it.
// An error status ends the transfer here: its body is of no use.
size_t HttpClient::Impl::headerLine(const char* data, size_t size) {
    const std::string line = trimmedLine(data, size);
    if (!line.empty()) {
        headerField(line);
        if (!transfer->interim) transfer->lastBytes = Clock::now();
        return size;
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->status);
    if (transfer->status < 200) return size;  // an interim answer; the real one follows
    if (!isSuccess(transfer->status)) return 0;
    try {
        headersComplete();
    } catch (...) {
        transfer->callbackError = std::current_exception();
        return 0;
    }
    return size;
}

// A status line starts a new answer (an interim one may come first).
void HttpClient::Impl::headerField(const std::string& line) {
    if (line.rfind("HTTP/", 0) == 0) {
        const auto code = line.find(' ');
        transfer->interim = code != std::string::npos && code + 1 < line.size() && line[code + 1] == '1';
        transfer->statusLine = line;
        transfer->retryAfter = -1;
        transfer->etag.clear();
        transfer->lastModified.clear();
        transfer->contentRange.clear();
    } else if (auto etag = headerValue(line, "ETag")) {
        transfer->etag = *etag;
    } else if (auto modified = headerValue(line, "Last-Modified")) {
        transfer->lastModified = *modified;
    } else if (auto contentRange = headerValue(line, "Content-Range")) {
        transfer->contentRange = *contentRange;
    } else if (auto retryAfter = headerValue(line, "Retry-After")) {
        transfer->retryAfter = retryAfterSeconds(*retryAfter);
    }
}

// Whether a 206 answer's Content-Range ("bytes first-last/total") is the
// bounded range asked for, of a stream of the expected size.
static bool statesRange(const std::string& value, const HttpRange& range) {
    long long first = -1;
    long long last = -1;
    long long total = -1;
    char tail = 0;
    if (std::sscanf(value.c_str(), "bytes %lld-%lld/%lld%c", &first, &last, &total, &tail) != 3) return false;
    return first == range.from && last == range.to && (range.streamBytes < 0 || total == range.streamBytes);
}

void HttpClient::Impl::headersComplete() {
    if (transfer->status == 206 && transfer->range->bounded() && !statesRange(transfer->contentRange, *transfer->range))
        throw HttpRangeMismatch("the answer's Content-Range \"" + transfer->contentRange + "\" is not bytes " +
                                std::to_string(transfer->range->from) + "-" + std::to_string(transfer->range->to) +
                                "/" + std::to_string(transfer->range->streamBytes));
    transfer->answer.status = transfer->status;
    transfer->answer.validator = transfer->etag.empty() ? transfer->lastModified : transfer->etag;
    curl_off_t announced = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    transfer->begun = true;
    if (owner.OnWorkBegin) owner.OnWorkBegin(announced > 0 ? announced : 0);
}

size_t HttpClient::Impl::bodyBytes(const char* data, size_t size) {
    if (disconnected) return 0;
    transfer->lastBytes = Clock::now();
    try {
        transfer->sink(data, size);
        transfer->received += static_cast<std::int64_t>(size);
        transfer->answer.bodyBytes = transfer->received;
        if (owner.OnWork) owner.OnWork(transfer->received);
    } catch (...) {
        transfer->callbackError = std::current_exception();
        return 0;
    }
    return size;
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>(*this)) {}

HttpClient::~HttpClient() = default;

void HttpClient::setConnectTimeoutMs(long ms) { impl_->connectTimeoutMs = ms; }

void HttpClient::setReadTimeoutMs(long ms) { impl_->readTimeoutMs = ms; }

void HttpClient::setTotalTimeoutMs(long ms) { impl_->totalTimeoutMs = ms; }

void HttpClient::setMinimumRate(std::int64_t bytesPerSecond, std::chrono::milliseconds window) {
    impl_->minBytesPerSecond = bytesPerSecond;
    impl_->rateWindow = window;
}

void HttpClient::setUserAgent(std::string agent) { impl_->userAgent = std::move(agent); }

void HttpClient::setMaxReceiveBytesPerSecond(std::int64_t bytesPerSecond) {
    impl_->maxReceiveBytesPerSecond = bytesPerSecond;
}

std::string HttpClient::Get(const std::string& url, std::size_t maxBytes) {
    std::string body;
    Get(url, [&body, maxBytes, &url](const char* data, std::size_t size) {
        if (size > maxBytes - body.size())
            throw HttpBodyTooLarge(url + ": the answer is longer than " + std::to_string(maxBytes) + " bytes");
        body.append(data, size);
    });
    return body;
}

void HttpClient::Get(const std::string& url, const Sink& sink) {
    HttpAnswer answer;
    impl_->get(url, sink, {}, answer);
}

void HttpClient::GetToFile(const std::string& url, int fd) {
    Get(url, [fd](const char* data, std::size_t size) { writeAll(fd, data, size); });
}

// The file is emptied before the first byte of a whole-stream answer, and
// also when that answer has no body at all.
void HttpClient::GetToFile(const std::string& url, int fd, const HttpRange& range, HttpAnswer& answer) {
    cutTo(fd, range.from - range.base);
    bool positioned = range.from == range.base;
    auto startWhole = [&] {
        if (positioned || answer.status == 206) return;
        cutTo(fd, 0);
        positioned = true;
    };
    impl_->get(
        url,
        [&](const char* data, std::size_t size) {
            startWhole();
            writeAll(fd, data, size);
        },
        range, answer);
    startWhole();
}

void HttpClient::Disconnect() { impl_->disconnect(); }

void HttpClient::StopWhen(std::function<bool()> condition) { impl_->stopCondition = std::move(condition); }

}  // namespace arvenhold::platform
