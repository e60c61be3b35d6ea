/*
 * Opens, closes and writes to raw descriptors, with the platform's open and close calls behind two
 * small helpers. Opening adds the flag that keeps child processes from inheriting the descriptor.
 * Both ways of closing empty the object through release() first, so a descriptor is not closed
 * twice.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace arvenhold::platform {
namespace {

#ifdef _WIN32
int openDescriptor(const std::filesystem::path& path, int flags, int mode) {
    return ::_wopen(path.c_str(), flags | _O_NOINHERIT | _O_BINARY, mode);
}
int closeDescriptor(int fd) { return ::_close(fd); }
#else
int openDescriptor(const std::filesystem::path& path, int flags, int mode) {
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}
int closeDescriptor(int fd) { return ::close(fd); }
#endif

}  // namespace

FileDescriptor FileDescriptor::open(const std::filesystem::path& path, int flags, int mode) {
    FileDescriptor file(openDescriptor(path, flags, mode));
    if (!file.valid()) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    return file;
}

bool FileDescriptor::close() {
    // An object without a descriptor counts as closed successfully, so a repeated close is
    // harmless.
    if (fd_ < 0) return true;
    // fd_ is already -1 when the system closes the number, so even after a failed close the
    // destructor does not try again and hit a file that has since been given the same number.
    return closeDescriptor(release()) == 0;
}

void FileDescriptor::reset() {
    // The result is dropped here; a caller that must learn of a late write error calls close()
    // before the object goes.
    if (fd_ >= 0) closeDescriptor(release());
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
#ifdef _WIN32
        const int written = ::_write(fd, data, static_cast<unsigned>(size));
#else
        const ssize_t written = ::write(fd, data, size);
#endif
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw std::system_error(errno, std::generic_category(), "cannot write the file");
        // After a short write the rest follows: if 4 of 10 bytes were taken, the next call starts
        // at byte 4 with 6 left.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace arvenhold::platform
