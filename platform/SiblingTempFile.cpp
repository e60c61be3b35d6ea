#include "platform/SiblingTempFile.h"

#include "platform/File.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace arvenhold::platform {
namespace {

std::filesystem::path candidateName(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    auto name = target;
    name += "." + std::to_string(currentProcessId()) + "-" + std::to_string(counter.fetch_add(1)) +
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
        file_ = tryOpenFile(path_, FileAccess::createNew, mode);
        if (file_.valid()) return;
        if (errno != EEXIST) throwErrno(errno, "cannot create", path_);
    }
}

SiblingTempFile::~SiblingTempFile() {
    if (committed_) return;
    // Windows refuses to remove a file that is still open.
    file_.close();
    removeFileQuietly(path_);
}

void SiblingTempFile::write(std::string_view bytes) {
    if (!writeAll(file_.get(), bytes.data(), bytes.size())) throwErrno(errno, "cannot write", path_);
}

void SiblingTempFile::sync() {
    if (!syncFile(file_.get())) throwErrno(errno, "cannot flush", path_);
}

void SiblingTempFile::commit() {
    if (!file_.close()) throwErrno(errno, "cannot write", path_);
    if (!replaceFile(path_, target_)) throwErrno(errno, "cannot replace", target_);
    committed_ = true;
}

}  // namespace arvenhold::platform
