#include "selfupdate/SuccessorFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace arvenhold::selfupdate {

#ifdef _WIN32

// Share mode "deny read and write": no other process opens it meanwhile.
SuccessorFile::SuccessorFile(const std::filesystem::path& path, std::uint64_t maxBytes) : left_(maxBytes) {
    int fd = -1;
    int error =
        _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot create the successor file");
    file_ = platform::FileDescriptor(fd);
}

static int writeSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

#else

// An older file (or a link) of that name is unlinked first, so the new one is
// always a fresh file of this process that nobody else holds open.
SuccessorFile::SuccessorFile(const std::filesystem::path& path, std::uint64_t maxBytes) : left_(maxBytes) {
    unlink(path.c_str());
    file_ = platform::FileDescriptor(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file_.valid()) throw std::system_error(errno, std::generic_category(), "cannot create the successor file");
}

static ssize_t writeSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }

#endif

void SuccessorFile::write(const char* data, std::size_t size) {
    if (size > left_)
        throw std::length_error("the successor is longer than the allowed " + std::to_string(left_) + " bytes");
    left_ -= size;
    while (size > 0) {
        const auto written = writeSome(file_.get(), data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw std::system_error(errno, std::generic_category(), "cannot write the successor file");
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace arvenhold::selfupdate
