#include "platform/DirectoryLock.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace arvenhold::platform {

#ifdef _WIN32

DirectoryLock::DirectoryLock(const std::filesystem::path& lockFile) {
    handle_ = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot open " + lockFile.string());
    OVERLAPPED whole{};
    if (!LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD error = GetLastError();
        CloseHandle(handle_);
        if (error == ERROR_LOCK_VIOLATION) throw DirectoryBusy(lockFile.string() + " is locked by another update");
        throw std::system_error(static_cast<int>(error), std::system_category(), "cannot lock " + lockFile.string());
    }
}

DirectoryLock::~DirectoryLock() { CloseHandle(handle_); }

#else

DirectoryLock::DirectoryLock(const std::filesystem::path& lockFile) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + lockFile.string());
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        if (error == EWOULDBLOCK) throw DirectoryBusy(lockFile.string() + " is locked by another update");
        throw std::system_error(error, std::generic_category(), "cannot lock " + lockFile.string());
    }
}

DirectoryLock::~DirectoryLock() { ::close(fd_); }

#endif

}  // namespace arvenhold::platform
