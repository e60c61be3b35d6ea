#pragma once

#include "update/FileDescriptor.h"

#include <filesystem>

namespace arvenhold::update {

// A new, uniquely named file in the directory of `target`, open for writing:
// created exclusively (never an existing file, link or pipe) under a name
// that begins with runTemporaryPrefix. It is removed when the object goes away unless it was moved over the
// target with commit(); so a failure at any point leaves no trace of it.
// Worker thread; an object may be moved to another owner.
class SiblingTempFile {
public:
    explicit SiblingTempFile(const std::filesystem::path& target);  // throws std::system_error
    ~SiblingTempFile();
    SiblingTempFile(SiblingTempFile&& other) noexcept;
    SiblingTempFile& operator=(SiblingTempFile&&) = delete;
    SiblingTempFile(const SiblingTempFile&) = delete;
    SiblingTempFile& operator=(const SiblingTempFile&) = delete;

    int fd() const { return file_.get(); }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& target() const { return target_; }

    // Whether commit() still has to make the content durable itself.
    enum class Flush { now, alreadyDone };

    // Gives the file the permission bits of the target it replaces (a new
    // target keeps the default mode), makes its content durable unless the
    // caller already flushed it, closes it and renames it over the target in
    // one step. Throws std::system_error; the file is then still removed by
    // the destructor.
    void commit(Flush flush = Flush::now);

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    FileDescriptor file_;
    bool committed_ = false;
};

}  // namespace arvenhold::update
