#pragma once

#include <filesystem>
#include <system_error>

namespace arvenhold::platform {

// Whether the running user can create files in `directory`, found out by
// creating a uniquely named empty file there and deleting it again, so that
// permissions, access lists and read-only mounts count exactly as the system
// applies them. Returns an empty error code when files can be created;
// otherwise the system's reason (errno on POSIX, GetLastError() on Windows).
// Any thread; never throws.
std::error_code fileCreationError(const std::filesystem::path& directory);

}  // namespace arvenhold::platform
