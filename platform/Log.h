#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace arvenhold::platform {

// The support desk's log: one line per event, with the time, the level and
// the calling thread. The window writes it to a capped file in the
// platform's state folder; the tools write it to stderr with --verbose.
// Every function may be called from any thread and never throws: a log that
// cannot be written loses the line, never the caller's work.

enum class LogLevel { Info, Warning, Error };

// What is known of a caught failure. Empty fields and zeros are left out of
// the line.
struct Failure {
    std::string what;     // the operation that failed ("download", "unpack" ...)
    std::string file;     // the local file concerned
    std::string url;      // the address concerned
    long httpStatus = 0;  // the HTTP status of an error answer
    int systemError = 0;  // errno, or GetLastError() on Windows
    std::string detail;   // the exception's text
};

void logLine(LogLevel level, std::string_view text);
void logFailure(const Failure& failure);

// Inside a catch block: the text of the exception being handled, with the
// HTTP status or system error it carries filled into `failure` (and, for a
// file system error, its first path when `failure.file` is empty).
void describeCurrentException(Failure& failure);

// Inside a catch block: logs the exception being handled as the failure of
// `what`, with the file and URL concerned (describeCurrentException, then
// logFailure).
void logCurrentException(std::string what, std::string file = {}, std::string url = {});

// Start-up, before the first worker: where lines go. Each call replaces the
// sink of its kind. A file larger than `capBytes` is moved to "<file>.1"
// (replacing the earlier one) before it is appended to.
void logToFile(const std::filesystem::path& file, std::uintmax_t capBytes);
void logToStderr(bool enabled);

// The text of the latest failure logged since the previous call (the line
// logFailure writes, without time, level and thread), or nothing. Kept
// whether or not a sink is set, so a tool can always say why it failed.
std::optional<std::string> takeLatestFailure();

// The folder where the platform keeps such logs: $XDG_STATE_HOME/arvenhold
// (default ~/.local/state/arvenhold) on Linux, %LOCALAPPDATA%\Arvenhold on
// Windows.
std::filesystem::path logFolder();

}  // namespace arvenhold::platform
