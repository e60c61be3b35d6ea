/*
 * Finds out whether files can be created in a folder by creating one there and deleting it at
 * once; an empty error code means it worked.
 */
#include "platform/DirectoryAccess.h"

#include <new>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#endif

namespace arvenhold::platform {

#ifdef _WIN32

std::error_code fileCreationError(const std::filesystem::path& directory) {
    wchar_t probe[MAX_PATH];
    // With 0 as its number GetTempFileNameW creates the file under a name of its own.
    if (GetTempFileNameW(directory.c_str(), L"arv", 0, probe) == 0)
        return {static_cast<int>(GetLastError()), std::system_category()};
    DeleteFileW(probe);
    return {};
}

#else

std::error_code fileCreationError(const std::filesystem::path& directory) {
    try {
        std::string probe = (directory / ".arvenhold-write-probe-XXXXXX").string();
        // mkstemp replaces the six X characters in place, so `probe` then holds the real name that
        // unlink needs.
        const int fd = mkstemp(probe.data());
        if (fd < 0) return {errno, std::generic_category()};
        close(fd);
        unlink(probe.c_str());
        return {};
    } catch (const std::bad_alloc&) {
        // Building the path text can run out of memory; that too is reported as an error code
        // rather than thrown.
        return std::make_error_code(std::errc::not_enough_memory);
    }
}

#endif

}  // namespace arvenhold::platform
