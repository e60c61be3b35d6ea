/*
 * Replaces files by writing a temporary neighbour and renaming it over the target, and flushes
 * whole file systems on request. Failures are thrown as std::system_error or its file system
 * subclass.
 */
#include "tools/publish/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace arvenhold::publish {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

}  // namespace

fs::path temporaryNameFor(const fs::path& target) {
    fs::path temporary = target;
    // The suffix is appended to the file name without a separator: "a/b" becomes
    // "a/b.arvenhold-tmp". Staying in the same folder matters because a rename cannot cross file
    // systems.
    temporary += std::string(temporarySuffix);
    return temporary;
}

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    const fs::path temporary = temporaryNameFor(target);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throwErrno("cannot create", temporary);
    std::size_t written = 0;
    // write() may take fewer bytes than asked, so each pass continues after those already written.
    // Empty input skips the loop and produces an empty file.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The error is saved because close() and unlink() may overwrite errno.
            int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            throw std::system_error(error, std::generic_category(), "cannot write " + temporary.string());
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temporary.c_str());
        throwErrno("cannot flush", temporary);
    }
    fs::rename(temporary, target);
}

void flushFileSystem(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwErrno("cannot open", path);
    int result = ::syncfs(fd);
    ::close(fd);
    if (result != 0) throwErrno("cannot flush", path);
}

}  // namespace arvenhold::publish
