#include "platform/SiblingTempFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace arvenhold::platform {
namespace {

std::filesystem::path candidateName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    auto name = target;
    name += "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) +
            std::string(temporarySuffix);
    return name;
}

[[noreturn]] void throwErrno(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

}  // namespace

SiblingTempFile::SiblingTempFile(const std::filesystem::path& target, int mode) : target_(target) {
    for (;;) {
        path_ = candidateName(target);
        file_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (file_.valid()) return;
        if (errno != EEXIST) throwErrno(errno, "cannot create", path_);
    }
}

SiblingTempFile::~SiblingTempFile() {
    if (!committed_) ::unlink(path_.c_str());
}

void SiblingTempFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(file_.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwErrno(errno, "cannot write", path_);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void SiblingTempFile::sync() {
    if (::fsync(file_.get()) != 0) throwErrno(errno, "cannot flush", path_);
}

void SiblingTempFile::commit() {
    if (!file_.close()) throwErrno(errno, "cannot write", path_);
    if (::rename(path_.c_str(), target_.c_str()) != 0) throwErrno(errno, "cannot replace", target_);
    committed_ = true;
}

}  // namespace arvenhold::platform
