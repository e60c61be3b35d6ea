#include "update/SiblingTempFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace arvenhold::update {
namespace {

std::filesystem::path candidateName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    auto name = target;
    name += "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part";
    return name;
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
    if (!committed_) ::unlink(path_.c_str());
}

void SiblingTempFile::commit() {
    if (!file_.close()) throw std::system_error(errno, std::generic_category(), "cannot write " + path_.string());
    if (::rename(path_.c_str(), target_.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot replace " + target_.string());
    committed_ = true;
}

}  // namespace arvenhold::update
