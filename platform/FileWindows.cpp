/*
 * Implements the same file calls on Windows, where files are opened through CreateFileW and then
 * wrapped in a C runtime descriptor. Later calls either use the runtime or fetch the system handle
 * back from the descriptor. System error codes are translated to errno, so callers handle failures
 * as they do on POSIX. Transfers are split because the runtime counts bytes in an int.
 */
#include "platform/File.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace arvenhold::platform {
namespace {

struct OpenRequest {
    DWORD access;
    DWORD disposition;
};

// A file to be emptied is opened as it is and cut after the check for a
// reparse point: CREATE_ALWAYS would empty a link's target first.
OpenRequest requestFor(FileAccess access) {
    switch (access) {
        case FileAccess::read:
        // Both kinds of reading open alike; tryOpenFile tells them apart by its reparse point
        // check.
        case FileAccess::readRefusingLinks:
            return {GENERIC_READ, OPEN_EXISTING};
        case FileAccess::createNew:
            return {GENERIC_WRITE, CREATE_NEW};
        case FileAccess::createOrTruncate:
            return {GENERIC_WRITE, OPEN_ALWAYS};
        case FileAccess::readWrite:
            return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS};
    }
    return {GENERIC_READ, OPEN_EXISTING};
}

// Several system codes share one errno value, and a code without an entry becomes EIO, so the
// exact system reason is lost here.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        default:
            return EIO;
    }
}

// Fails with errno set from GetLastError(), closing `handle` when given.
FileDescriptor failed(HANDLE handle = INVALID_HANDLE_VALUE, int error = 0) {
    // The reason is fetched before CloseHandle, which could replace it, and errno is set last for
    // the same reason. An `error` of 0 means that the system is asked.
    if (error == 0) error = errnoOf(::GetLastError());
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    errno = error;
    return FileDescriptor();
}

// A symbolic link, junction or other reparse point: the handle was opened
// with FILE_FLAG_OPEN_REPARSE_POINT, so it names the point itself.
bool isReparsePoint(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // When the query itself fails, the file is treated as a link and refused, since nothing shows
    // that it is an ordinary one.
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

FileDescriptor tryOpenFile(const std::filesystem::path& path, FileAccess access, int mode) {
    const OpenRequest request = requestFor(access);
    const bool refuseLinks = access != FileAccess::read;
    // Others may read and write it meanwhile; like every Windows program the
    // engine closes a file before it renames or removes it.
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The owner-write bit decides: 0644 gives a normal file, 0444 a read-only one. This matters
    // only when the call creates the file.
    const DWORD attributes = ((mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY) |
                             (refuseLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // No security attributes: the handle is not inherited by child processes.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), request.access, sharing, nullptr, request.disposition, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed();
    if (refuseLinks && isReparsePoint(handle)) return failed(handle, ELOOP);
    // A fresh handle stands at byte 0, so setting the end there empties the file, by now known to
    // be no reparse point.
    if (access == FileAccess::createOrTruncate && !::SetEndOfFile(handle)) return failed(handle);
    const int flags = _O_BINARY | (request.access == GENERIC_READ    ? _O_RDONLY
                                   : request.access == GENERIC_WRITE ? _O_WRONLY
                                                                     : _O_RDWR);
    // From here on the descriptor owns the handle, and closing the descriptor closes both. If the
    // wrapping fails, the handle is still ours and failed() must close it.
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
    // The runtime reports this failure without GetLastError(), so the errno value is passed
    // explicitly.
    if (fd < 0) return failed(handle, EMFILE);
    return FileDescriptor(fd);
}

std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size) {
    // A larger request is shortened, not refused, so a caller must be ready for fewer bytes than
    // it asked for.
    const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    return ::_read(fd, buffer, chunk);
}

std::ptrdiff_t readAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    OVERLAPPED at{};
    // The offset travels in two 32-bit halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    const DWORD chunk = size > INT_MAX ? INT_MAX : static_cast<DWORD>(size);
    DWORD got = 0;
    if (::ReadFile(handle, buffer, chunk, &got, &at)) return static_cast<std::ptrdiff_t>(got);
    const DWORD error = ::GetLastError();
    // A positioned read at or past the end is reported as an error by the system, while callers
    // expect 0 bytes there.
    if (error == ERROR_HANDLE_EOF) return 0;
    errno = errnoOf(error);
    return -1;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // 3 GiB, for example, goes out as a first chunk of at most 2147483647 bytes and then the
        // remaining 1073741825 or more.
        const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
        const int n = ::_write(fd, bytes, chunk);
        if (n < 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFile(int fd) { return ::_commit(fd) == 0; }

std::int64_t fileSize(int fd) { return ::_filelengthi64(fd); }

bool cutFile(int fd, std::int64_t length) {
    // _chsize_s returns 0 on success and an error number otherwise; the seek then puts the
    // position at the new end.
    return ::_chsize_s(fd, length) == 0 && ::_lseeki64(fd, length, SEEK_SET) >= 0;
}

// The runtime's _dup2 returns 0 on success, not the new descriptor as POSIX dup2 does, hence the
// different test.
bool redirectFile(int fd, int to) { return ::_dup2(to, fd) == 0; }

bool copyPermissionBits(const std::filesystem::path&, int) { return true; }

void adviseSequentialRead(int) {}

void removeFileQuietly(const std::filesystem::path& path) noexcept { ::DeleteFileW(path.c_str()); }

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Copying is not allowed by these flags, so a move to another volume fails instead of turning
    // into a copy that a reader could see half done.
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
