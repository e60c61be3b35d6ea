#pragma once

#include "update/FileDescriptor.h"

#include <filesystem>

namespace arvenhold::update {

// A new, uniquely named file in the directory of `target`, open for writing.
// It is removed when the object goes away unless it was moved over the
// target with commit(); so a failure at any point leaves no trace of it.
class SiblingTempFile {
public:
    explicit SiblingTempFile(const std::filesystem::path& target);  // throws std::system_error
    ~SiblingTempFile();
    SiblingTempFile(const SiblingTempFile&) = delete;
    SiblingTempFile& operator=(const SiblingTempFile&) = delete;

    int fd() const { return file_.get(); }
    const std::filesystem::path& path() const { return path_; }

    // Closes the file and renames it over the target in one step. Throws
    // std::system_error; the file is then still removed by the destructor.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    FileDescriptor file_;
    bool committed_ = false;
};

}  // namespace arvenhold::update
