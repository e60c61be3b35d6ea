/*
 * Writes and reads small secret files through descriptors, turning each failed step into an
 * exception that names the path.
 */
#include "platform/OwnerOnlyFile.h"

#include "platform/File.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace arvenhold::platform {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwFileError(int error, const char* what, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " " + path.string());
}

}  // namespace

void createOwnerOnlyFile(const fs::path& path, const char* data, std::size_t size) {
    FileDescriptor file = tryOpenFile(path, FileAccess::createNew, 0600);
    // Thrown before the cleanup below, so a file that already existed is not removed.
    if (!file.valid()) throwFileError(errno, "cannot create", path);
    // The chain stops at the first failure; close counts too, since a write error may surface only
    // there.
    const bool written = writeAll(file.get(), data, size) && syncFile(file.get()) && file.close();
    // Saved at once, because the cleanup calls can overwrite errno.
    const int error = errno;
    if (!written) {
        file.close();
        std::error_code ignored;
        fs::remove(path, ignored);
        throwFileError(error, "cannot write", path);
    }
}

std::size_t readOwnerOnlyFile(const fs::path& path, char* buffer, std::size_t size) {
    const FileDescriptor file = openFile(path, FileAccess::read);
    // Asks the open descriptor, not the path, so the rights checked belong to the very file that
    // is read.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throwFileError(errno, "cannot read", path);
    // Mode 0640 leaves 040 under this mask and is refused; 0600 leaves 0.
    if ((info.st_mode & 077) != 0)
        throw FileNotOwnerOnly(path.string() + " may be read by other users; allow only its owner (chmod 600)");
    std::size_t total = 0;
    // One read may return less than asked, so it repeats until the buffer is full or the file
    // ends.
    while (total < size) {
        const std::ptrdiff_t n = readSome(file.get(), buffer + total, size - total);
        if (n < 0) throwFileError(errno, "cannot read", path);
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    return total;
}

}  // namespace arvenhold::platform
