#include "platform/SiblingTempFile.h"

#include "platform/DiskFlush.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvenhold::platform {
namespace {

std::filesystem::path candidateName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() / (std::string(siblingTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                                   std::to_string(counter.fetch_add(1)));
}

[[noreturn]] void throwErrno(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// The permission bits of the file being replaced, so that an update keeps a
// program executable.
void takePermissionsOf(const std::filesystem::path& target, int fd) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    if (::fchmod(fd, old.st_mode & 0777) != 0) throwErrno(errno, "cannot set the mode of", target);
}

}  // namespace

bool isTemporaryName(std::string_view fileName) {
    return fileName.starts_with(siblingTemporaryPrefix) || fileName.ends_with(temporarySuffix);
}

SiblingTempFile::SiblingTempFile(const std::filesystem::path& target, std::optional<int> mode)
    : target_(target), keepTargetMode_(!mode) {
    for (;;) {
        path_ = candidateName(target);
        file_ = FileDescriptor(
            ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode.value_or(0666)));
        if (file_.valid()) return;
        if (errno != EEXIST) throwErrno(errno, "cannot create", path_);
    }
}

SiblingTempFile::~SiblingTempFile() {
    if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
}

SiblingTempFile::SiblingTempFile(SiblingTempFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::exchange(other.path_, {})),
      file_(std::move(other.file_)),
      keepTargetMode_(other.keepTargetMode_),
      committed_(other.committed_) {}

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

void SiblingTempFile::commit(Flush flush) {
    if (keepTargetMode_) takePermissionsOf(target_, file_.get());
    if (flush == Flush::now) sync();
    if (!file_.close()) throwErrno(errno, "cannot write", path_);
    if (::rename(path_.c_str(), target_.c_str()) != 0) throwErrno(errno, "cannot replace", target_);
    committed_ = true;
}

}  // namespace arvenhold::platform
