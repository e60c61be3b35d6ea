#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>
#include <string_view>

namespace arvenhold::platform {

// Every temporary file that a writer keeps beside its target ends in this, so
// that a leftover of a crash is recognised (and never served by the
// publisher's server or the sample nginx configuration).
inline constexpr std::string_view temporarySuffix = ".arvenhold-tmp";

// A new, uniquely named file in the directory of `target`, open for writing:
// "<target>.<process id>-<counter>.arvenhold-tmp". It is removed when the
// object goes away unless it was moved over the target with commit(); so a
// failure at any point leaves no trace of it. One thread at a time.
class SiblingTempFile {
public:
    // Throws std::system_error when the file cannot be created.
    explicit SiblingTempFile(const std::filesystem::path& target, int mode = 0666);
    ~SiblingTempFile();
    SiblingTempFile(const SiblingTempFile&) = delete;
    SiblingTempFile& operator=(const SiblingTempFile&) = delete;

    int fd() const { return file_.get(); }
    const std::filesystem::path& path() const { return path_; }

    // Writes all of `bytes` at the current position. Throws std::system_error.
    void write(std::string_view bytes);
    // Forces what was written to the disk, so that after a crash the target
    // holds either the old or the whole new content. Throws std::system_error.
    void sync();
    // Closes the file and renames it over the target in one step. Throws
    // std::system_error; the file is then still removed by the destructor.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    FileDescriptor file_;
    bool committed_ = false;
};

}  // namespace arvenhold::platform
