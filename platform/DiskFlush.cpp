/*
 * Flushes a list of open descriptors and throws at the first failure, after which later ones may
 * still be unflushed. Windows and the fallback flush file by file, while Linux groups several
 * files by the device they lie on.
 */
#include "platform/DiskFlush.h"

#include <cerrno>
#include <set>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace arvenhold::platform {
namespace {

[[noreturn]] void throwFlushError(int error) {
    throw std::system_error(error, std::generic_category(), "cannot flush written files to disk");
}

}  // namespace

#if defined(_WIN32)

void flushToDisk(const std::vector<int>& fds) {
    for (int fd : fds)
        if (::_commit(fd) != 0) throwFlushError(errno);
}

#elif defined(__linux__)

void flushToDisk(const std::vector<int>& fds) {
    if (fds.size() == 1) {
        // syncfs would also write out unrelated data pending on the file system, so a lone file
        // gets fsync.
        if (::fsync(fds.front()) != 0) throwFlushError(errno);
        return;
    }
    std::set<dev_t> flushed;
    for (int fd : fds) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) throwFlushError(errno);
        // The insert fails for a device already flushed: files on devices 5, 5 and 7 lead to two
        // syncfs calls, for the first and the third.
        if (!flushed.insert(info.st_dev).second) continue;
        if (::syncfs(fd) != 0) throwFlushError(errno);
    }
}

#else

void flushToDisk(const std::vector<int>& fds) {
    for (int fd : fds)
        if (::fsync(fd) != 0) throwFlushError(errno);
}

#endif

}  // namespace arvenhold::platform
