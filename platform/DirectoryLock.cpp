/*
 * Takes an exclusive lock by opening the lock file and asking the system for a lock on its
 * descriptor, without waiting. The constructor opens the file first, then calls the tryLock built
 * for the platform; the descriptor it keeps holds the lock for the object's lifetime. A refusal
 * because of another holder becomes DirectoryBusy, other failures std::system_error.
 */
#include "platform/DirectoryLock.h"

#include "platform/File.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#endif

namespace arvenhold::platform {
namespace {

#ifdef _WIN32

// Whether the lock is taken; false when another holder has it. Throws
// std::system_error for any other failure.
bool tryLock(int fd, const std::filesystem::path& lockFile) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    OVERLAPPED whole{};
    // Offset zero with both length halves at MAXDWORD covers the file whatever its size, even when
    // it is empty.
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION) return false;
    throw std::system_error(static_cast<int>(error), std::system_category(), "cannot lock " + lockFile.string());
}

#else

bool tryLock(int fd, const std::filesystem::path& lockFile) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    // flock ties the lock to this one opening of the file, so a second opening in the same process
    // is refused as well.
    if (errno == EWOULDBLOCK) return false;
    throw std::system_error(errno, std::generic_category(), "cannot lock " + lockFile.string());
}

#endif

}  // namespace

DirectoryLock::DirectoryLock(const std::filesystem::path& lockFile)
    : file_(openFile(lockFile, FileAccess::readWrite, 0644)) {
    // When this throws, file_ is already constructed, so its destructor closes the descriptor.
    if (!tryLock(file_.get(), lockFile)) throw DirectoryBusy(lockFile.string() + " is locked by another update");
}

}  // namespace arvenhold::platform
