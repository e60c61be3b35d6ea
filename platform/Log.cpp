/*
 * Formats each event as one line and writes it to stderr, to a size-capped file, to both or to
 * neither. The destinations and the latest failure sit in one process-wide object behind one
 * mutex, so lines from several threads do not mix. A caught exception is first turned into a
 * Failure, then joined into text, logged as an error and kept until takeLatestFailure collects it.
 */
#include "platform/Log.h"

#include "platform/File.h"
#include "platform/HttpClient.h"
#include "platform/StateFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

namespace arvenhold::platform {
namespace {

// The lock guards every other field. An empty file path means that there is no file sink.
struct Sinks {
    std::mutex lock;
    std::filesystem::path file;
    std::uintmax_t capBytes = 0;
    bool toStderr = false;
    std::optional<std::string> latestFailure;
};

Sinks& sinks() {
    static Sinks instance;
    return instance;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

std::string timeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const std::tm local = localTime(seconds);
    // A four-digit year gives 19 characters, which fit with the closing null.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Moves a full log aside so the file never grows without bound.
void rotateIfFull(const std::filesystem::path& file, std::uintmax_t capBytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // A missing file gives an error here and is left for the append to create. With a cap of 1000,
    // a file of 999 bytes is still appended to and may end above the cap; one of 1000 is moved.
    if (error || size < capBytes) return;
    std::filesystem::path previous = file;
    previous += ".1";
    // A failed rename is ignored, so the line is then appended to the full file.
    std::filesystem::rename(file, previous, error);
}

}  // namespace

void logLine(LogLevel level, std::string_view text) {
    try {
        std::ostringstream line;
        line << timeStamp() << ' ' << levelName(level) << " [" << std::this_thread::get_id() << "] " << text << '\n';
        // The whole line is built before the lock is taken, which keeps formatting out of the time
        // other threads wait.
        const std::string out = line.str();
        Sinks& s = sinks();
        std::lock_guard guard(s.lock);
        if (s.toStderr) std::fputs(out.c_str(), stderr);
        if (!s.file.empty()) {
            rotateIfFull(s.file, s.capBytes);
            // The stream lives for this statement only, so the line is flushed and the file closed
            // before the next rotation renames it. A failed open throws nothing and drops the
            // line.
            std::ofstream(s.file, std::ios::app | std::ios::binary) << out;
        }
    } catch (...) {
        // A log that cannot be written loses the line.
    }
}

// A Failure with what "download" and status 404 gives "download failed; HTTP status 404".
void logFailure(const Failure& failure) {
    try {
        std::ostringstream text;
        text << failure.what << " failed";
        if (!failure.file.empty()) text << "; file " << failure.file;
        if (!failure.url.empty()) text << "; url " << failure.url;
        if (failure.httpStatus != 0) text << "; HTTP status " << failure.httpStatus;
        if (failure.systemError != 0)
            text << "; system error " << failure.systemError << " ("
                 << std::generic_category().message(failure.systemError) << ")";
        if (!failure.detail.empty()) text << "; " << failure.detail;
        // logLine takes the same non-recursive mutex, so it must return before the guard below is
        // made.
        logLine(LogLevel::Error, text.str());
        Sinks& s = sinks();
        std::lock_guard guard(s.lock);
        s.latestFailure = text.str();
    } catch (...) {
    }
}

void describeCurrentException(Failure& failure) {
    try {
        // Rethrows the exception being handled so that the handlers below can sort it by type.
        // With none in flight this would end the process.
        throw;
    } catch (const HttpProtocolError& error) {
        failure.httpStatus = error.status();
        failure.detail = error.what();
    } catch (const std::filesystem::filesystem_error& error) {
        // A file named by the caller wins over the exception's own path.
        if (failure.file.empty()) failure.file = error.path1().string();
        failure.systemError = error.code().value();
        failure.detail = error.what();
    } catch (const std::system_error& error) {
        // Other categories number their errors in their own way, so their values would be misread
        // as system errors; the text is still kept.
        if (error.code().category() == std::generic_category() || error.code().category() == std::system_category())
            failure.systemError = error.code().value();
        failure.detail = error.what();
    } catch (const std::exception& error) {
        failure.detail = error.what();
    } catch (...) {
        failure.detail = "unknown exception";
    }
}

void logCurrentException(std::string what, std::string file, std::string url) {
    Failure failure;
    failure.what = std::move(what);
    failure.file = std::move(file);
    failure.url = std::move(url);
    describeCurrentException(failure);
    logFailure(failure);
}

void logToFile(const std::filesystem::path& file, std::uintmax_t capBytes) {
    Sinks& s = sinks();
    std::lock_guard guard(s.lock);
    // An empty path turns the file sink off. Path and cap change under one lock, so no line is
    // written with a mixed pair.
    s.file = file;
    s.capBytes = capBytes;
}

void logToStderr(bool enabled) {
    Sinks& s = sinks();
    std::lock_guard guard(s.lock);
    s.toStderr = enabled;
}

std::optional<std::string> takeLatestFailure() {
    Sinks& s = sinks();
    std::lock_guard guard(s.lock);
    // The exchange empties the slot, so a failure is handed out once.
    return std::exchange(s.latestFailure, std::nullopt);
}

std::filesystem::path logFolder() { return stateFolder(); }

}  // namespace arvenhold::platform
