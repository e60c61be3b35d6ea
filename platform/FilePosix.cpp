/*
 * Implements the file calls as thin layers over POSIX system calls. Failures come back as a return
 * value with errno left as the system set it, so callers must read errno before making another
 * call. Calls that a signal can interrupt are repeated here.
 */
#include "platform/File.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvenhold::platform {
namespace {

int flagsFor(FileAccess access) {
    switch (access) {
        case FileAccess::read:
            return O_RDONLY;
        // O_NOFOLLOW looks at the last part of the path only; folders on the way may still be
        // links.
        case FileAccess::readRefusingLinks:
            return O_RDONLY | O_NOFOLLOW;
        case FileAccess::createNew:
            return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        case FileAccess::createOrTruncate:
            return O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
        case FileAccess::readWrite:
            return O_RDWR | O_CREAT | O_NOFOLLOW;
    }
    return O_RDONLY;
}

}  // namespace

FileDescriptor tryOpenFile(const std::filesystem::path& path, FileAccess access, int mode) {
    // A failed open yields -1, which the descriptor class treats as invalid, so no separate error
    // branch is needed.
    return FileDescriptor(::open(path.c_str(), flagsFor(access) | O_CLOEXEC, mode));
}

std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::ptrdiff_t readAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    for (;;) {
        // pread leaves the descriptor's own position where it was.
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers
        // the remaining 6.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFile(int fd) { return ::fsync(fd) == 0; }

std::int64_t fileSize(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_size);
}

// A file that already has the length is left uncut: on ext4 a cut to zero
// bytes, even of an empty file, makes the file's close start writing its data
// out and wait for the blocks to be allocated, which costs a new download
// file a quarter of a millisecond.
bool cutFile(int fd, std::int64_t length) {
    const std::int64_t size = fileSize(fd);
    if (size < 0) return false;
    if (size != length && ::ftruncate(fd, static_cast<off_t>(length)) != 0) return false;
    // ftruncate does not move the position, so without this a write after a cut to 0 could leave a
    // gap of zeros at the start.
    return ::lseek(fd, static_cast<off_t>(length), SEEK_SET) >= 0;
}

bool redirectFile(int fd, int to) {
    int result;
    do result = ::dup2(to, fd);
    while (result < 0 && errno == EINTR);
    return result >= 0;
}

bool copyPermissionBits(const std::filesystem::path& from, int fd) {
    struct stat old {};
    // A missing file, or one that cannot be examined, also counts as nothing to copy and leaves
    // the new file's mode as it is.
    if (::stat(from.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return true;
    // The mask drops the set-id and sticky bits: 04755 becomes 0755. Unlike the mode given at
    // creation, fchmod is not reduced by the umask.
    return ::fchmod(fd, old.st_mode & 0777) == 0;
}

void adviseSequentialRead([[maybe_unused]] int fd) {
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

void removeFileQuietly(const std::filesystem::path& path) noexcept { ::unlink(path.c_str()); }

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // rename works within one file system only; across two it fails and leaves both names as they
    // were.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

unsigned long currentProcessId() { return static_cast<unsigned long>(::getpid()); }

std::tm localTime(std::time_t seconds) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

}  // namespace arvenhold::platform
