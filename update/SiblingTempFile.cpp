#include "update/SiblingTempFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "platform/DiskFlush.h"
#include "update/RunTemporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvenhold::update {
namespace {

// A name of the run temporaries' own: never one the client can hold, and of
// a fixed length, so a long target name does not make it too long.
std::filesystem::path candidateName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() / (std::string(runTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                                   std::to_string(counter.fetch_add(1)));
}

// The permission bits of the file being replaced, so that an update keeps a
// program executable. Set-id bits are not carried over to new content.
void takePermissionsOf(const std::filesystem::path& target, int fd) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    if (::fchmod(fd, old.st_mode & 0777) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot set the mode of " + target.string());
}

}  // namespace

SiblingTempFile::SiblingTempFile(const std::filesystem::path& target) : target_(target) {
    for (;;) {
        path_ = candidateName(target);
        file_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (file_.valid()) return;
        if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), "cannot create " + path_.string());
    }
}

SiblingTempFile::~SiblingTempFile() {
    if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
}

SiblingTempFile::SiblingTempFile(SiblingTempFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::exchange(other.path_, {})),
      file_(std::move(other.file_)),
      committed_(other.committed_) {}

void SiblingTempFile::commit(Flush flush) {
    takePermissionsOf(target_, file_.get());
    if (flush == Flush::now) platform::flushToDisk({file_.get()});
    if (!file_.close()) throw std::system_error(errno, std::generic_category(), "cannot write " + path_.string());
    if (::rename(path_.c_str(), target_.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot replace " + target_.string());
    committed_ = true;
}

}  // namespace arvenhold::update
