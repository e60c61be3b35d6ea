#pragma once

#include <cstdint>
#include <filesystem>

namespace arvenhold::selfupdate {

// The directory the launcher's executable lies in: where the successor is
// written and the restart script runs. Falls back to the current directory
// when the system cannot tell.
std::filesystem::path launcherDirectory();

// Start-up and every version check: deletes a restart script that an earlier
// self-update left in `directory`. Only a file is removed; failures are
// ignored.
void removeLeftoverRestartScript(const std::filesystem::path& directory = launcherDirectory());

// Writes this system's restart script into `directory` (replacing one of
// that name), executable on POSIX, and returns its path. The script waits
// for the process `launcherProcessId` and starts the successor in
// `startDirectory`, the working directory this launcher was started with, so
// that the successor decides on the client folders as this launcher did. An
// empty `startDirectory` or the same folder as `directory` keeps the
// successor in `directory`; so does one that is not absolute or that the
// script cannot carry safely, which is logged as a warning. Throws
// std::runtime_error when the file cannot be written.
std::filesystem::path writeRestartScript(const std::filesystem::path& directory, std::int64_t launcherProcessId,
                                         const std::filesystem::path& startDirectory = {});

}  // namespace arvenhold::selfupdate
