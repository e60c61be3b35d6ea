/*
 * Replaces a file by way of a temporary one in the same folder: the constructor creates it under
 * an unused name, write() fills it and commit() puts it in the target's place. Until commit()
 * succeeds the destructor removes the temporary file, so an error on the way leaves no remains
 * under the target's name.
 */
#include "platform/SiblingTempFile.h"

#include "platform/File.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

namespace arvenhold::platform {
namespace {

[[noreturn]] void throwErrno(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

}  // namespace

bool isTemporaryName(std::string_view fileName) {
    return fileName.starts_with(siblingTemporaryPrefix) || fileName.ends_with(temporarySuffix);
}

std::filesystem::path unusedSiblingTemporaryName(const std::filesystem::path& target, std::string_view owner) {
    // Shared by all threads, so two calls in one process get different numbers. Owner "patch" in
    // process 12 gives the prefix followed by "patch-12-0" on the first call.
    static std::atomic<unsigned> counter{0};
    std::string name(siblingTemporaryPrefix);
    if (!owner.empty()) name.append(owner).append("-");
    return target.parent_path() /
           (name + std::to_string(currentProcessId()) + "-" + std::to_string(counter.fetch_add(1)));
}

bool isSiblingTemporaryOf(std::string_view fileName, std::string_view owner) {
    if (owner.empty() || !fileName.starts_with(siblingTemporaryPrefix)) return false;
    fileName.remove_prefix(siblingTemporaryPrefix.size());
    // The dash must follow directly, so owner "scan" does not claim a name made for "scanner".
    return fileName.starts_with(owner) && fileName.substr(owner.size()).starts_with('-');
}

SiblingTempFile::SiblingTempFile(const std::filesystem::path& target, std::optional<int> mode, std::string_view owner)
    : target_(target), keepTargetMode_(!mode) {
    for (;;) {
        path_ = unusedSiblingTemporaryName(target, owner);
        file_ = tryOpenFile(path_, FileAccess::createNew, mode.value_or(0666));
        if (file_.valid()) return;
        // A name left by an earlier process with the same id is skipped by trying the next number;
        // any other error ends the loop.
        if (errno != EEXIST) throwErrno(errno, "cannot create", path_);
    }
}

SiblingTempFile::~SiblingTempFile() {
    if (committed_ || path_.empty()) return;
    // Windows refuses to remove a file that is still open.
    file_.close();
    removeFileQuietly(path_);
}

// Emptying the source's path keeps its destructor from removing the file that now belongs to this
// object.
SiblingTempFile::SiblingTempFile(SiblingTempFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::exchange(other.path_, {})),
      file_(std::move(other.file_)),
      keepTargetMode_(other.keepTargetMode_),
      committed_(other.committed_) {}

void SiblingTempFile::write(std::string_view bytes) {
    if (!writeAll(file_.get(), bytes.data(), bytes.size())) throwErrno(errno, "cannot write", path_);
}

void SiblingTempFile::sync() {
    if (!syncFile(file_.get())) throwErrno(errno, "cannot flush", path_);
}

void SiblingTempFile::commit(Flush flush) {
    // The permission bits are set through the open file, so this comes before the close.
    if (keepTargetMode_ && !copyPermissionBits(target_, file_.get()))
        throwErrno(errno, "cannot set the mode of", target_);
    if (flush == Flush::now) sync();
    // The close is checked because a delayed write error may first show here, while the target is
    // still untouched.
    if (!file_.close()) throwErrno(errno, "cannot write", path_);
    if (!replaceFile(path_, target_)) throwErrno(errno, "cannot replace", target_);
    // Set last, so that a throw from any step above still lets the destructor remove the temporary
    // file.
    committed_ = true;
}

}  // namespace arvenhold::platform
