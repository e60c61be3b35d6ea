#include "platform/File.h"

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace arvenhold::platform {
namespace {

int flagsFor(FileAccess access) {
    switch (access) {
        case FileAccess::read:
        case FileAccess::readRefusingLinks: return _O_RDONLY;
        case FileAccess::createNew: return _O_WRONLY | _O_CREAT | _O_EXCL;
        case FileAccess::createOrTruncate: return _O_WRONLY | _O_CREAT | _O_TRUNC;
    }
    return _O_RDONLY;
}

// A symbolic link, junction or other reparse point at `path` itself.
bool isReparsePoint(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        default: return EIO;
    }
}

}  // namespace

FileDescriptor tryOpenFile(const std::filesystem::path& path, FileAccess access, int mode) {
    if (access != FileAccess::read && isReparsePoint(path)) {
        errno = ELOOP;
        return FileDescriptor();
    }
    const int permission = (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    int fd = -1;
    const int error = ::_wsopen_s(&fd, path.c_str(), flagsFor(access) | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, permission);
    if (error != 0) {
        errno = error;
        return FileDescriptor();
    }
    return FileDescriptor(fd);
}

std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size) {
    const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    return ::_read(fd, buffer, chunk);
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
        const int n = ::_write(fd, bytes, chunk);
        if (n < 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFile(int fd) { return ::_commit(fd) == 0; }

void adviseSequentialRead(int) {}

void removeFileQuietly(const std::filesystem::path& path) noexcept { ::DeleteFileW(path.c_str()); }

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    errno = errnoOf(::GetLastError());
    return false;
}

unsigned long currentProcessId() { return ::GetCurrentProcessId(); }

std::tm localTime(std::time_t seconds) {
    std::tm local{};
    ::localtime_s(&local, &seconds);
    return local;
}

}  // namespace arvenhold::platform
