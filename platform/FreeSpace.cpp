/*
 * Asks the system how much room the caller may use on the file system that holds a path, and
 * throws with the system's error code and the path when the query fails.
 */
#include "platform/FreeSpace.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/statvfs.h>
#endif

namespace arvenhold::platform {

#ifdef _WIN32

std::uint64_t availableDiskBytes(const std::filesystem::path& path) {
    ULARGE_INTEGER available{};
    // This argument receives the bytes available to the calling user, which a quota can make
    // smaller than the disk's total free space.
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr))
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot read the free space of " + path.string());
    return available.QuadPart;
}

#else

std::uint64_t availableDiskBytes(const std::filesystem::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot read the free space of " + path.string());
    // f_bavail counts units of f_frsize bytes and is widened before multiplying: 2,000,000 units
    // of 4096 make 8,192,000,000 bytes, more than 32 bits hold.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

#endif

}  // namespace arvenhold::platform
