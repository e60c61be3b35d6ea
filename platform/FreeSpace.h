#pragma once

#include <cstdint>
#include <filesystem>

namespace arvenhold::platform {

// Bytes that an unprivileged process may still write on the file system
// that holds `path` (statvfs on POSIX, GetDiskFreeSpaceExW on Windows). Any
// thread. Throws std::system_error when the system cannot tell.
std::uint64_t availableDiskBytes(const std::filesystem::path& path);

}  // namespace arvenhold::platform
