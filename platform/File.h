#pragma once

#include "platform/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace arvenhold::platform {

// The engine's file calls, one implementation for POSIX (FilePosix.cpp) and
// one for Windows (FileWindows.cpp). Files are always binary (no newline or
// end-of-file translation) and never inherited by child processes. Any
// thread; the calls on one descriptor from one thread at a time.

enum class FileAccess {
    read,               // an existing file, following links
    readRefusingLinks,  // an existing file that is not a link or reparse point
    createNew,          // a file that must not exist yet (no link is followed)
    createOrTruncate,   // a new or emptied file; a link or reparse point is refused
    readWrite,          // an existing or new file, read and written as it is; a link or reparse point is refused
};

// Opens `path`; on failure returns an invalid descriptor with errno set
// (ELOOP for a link or reparse point that the access refuses). New files get
// `mode` less the umask (on Windows only its owner-write bit counts).
FileDescriptor tryOpenFile(const std::filesystem::path& path, FileAccess access, int mode = 0666);
// As tryOpenFile, but throws std::system_error "cannot open <path>" with errno.
FileDescriptor openFile(const std::filesystem::path& path, FileAccess access, int mode = 0666);

// Reads up to `size` bytes (0 at the end of the file), retrying after a
// signal; -1 with errno set on failure.
std::ptrdiff_t readSome(int fd, void* buffer, std::size_t size);
// Reads up to `size` bytes from byte `offset` of the file (0 at the end of
// the file), retrying after a signal; -1 with errno set on failure. Where
// the descriptor's own position ends up is undefined: read a descriptor
// either by position or in sequence.
std::ptrdiff_t readAt(int fd, void* buffer, std::size_t size, std::int64_t offset);
// Writes all `size` bytes, retrying after a signal; false with errno set.
bool writeAll(int fd, const void* data, std::size_t size);
// Forces what was written to the disk; false with errno set.
bool syncFile(int fd);
// The size of the open file in bytes; -1 with errno set.
std::int64_t fileSize(int fd);
// Cuts the open file to `length` bytes and puts its position at the end;
// false with errno set.
bool cutFile(int fd, std::int64_t length);
// Makes `fd` another handle of the open file `to` (same file, same
// position): what is written through `fd` from now on lands in `to`. The
// file `fd` stood for stays open only through its other handles. False with
// errno set.
bool redirectFile(int fd, int to);
// Gives the open file the permission bits of the regular file `from` (not
// the set-id bits) so that a replacement keeps a program executable; true
// when `from` is no regular file. Windows has no such bits: always true.
// False with errno set.
bool copyPermissionBits(const std::filesystem::path& from, int fd);
// Tells the system that `fd` is read from start to end once (a hint; it may
// do nothing).
void adviseSequentialRead(int fd);

// Removes a file if it is there; a failure is ignored (the caller owns no
// handle of it: a file still open cannot be removed on Windows).
void removeFileQuietly(const std::filesystem::path& path) noexcept;
// Moves `from` over `to` in one step, replacing an existing `to` and (on
// Windows) writing the move through to the disk; false with errno set.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// This process's id, for unique names.
unsigned long currentProcessId();
// The local calendar time of `seconds`.
std::tm localTime(std::time_t seconds);

}  // namespace arvenhold::platform
