#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace arvenhold::platform {

// The temporaries of the programs are recognised by their names, so that a
// leftover of a crash is removed by the next run and never served by the
// publisher's server or the sample nginx configuration:
//  - a file written beside its target (SiblingTempFile) is named
//    `siblingTemporaryPrefix` + "<owner>-" + "<process id>-<counter>",
//    never a name that a game client can hold; the owner part (left out
//    when there is none) names what the file belongs to, such as the lock
//    identity of an update run's client folder (platform/DirectoryLock.h);
//  - a file the publisher stages under a fixed name is "<target>" +
//    `temporarySuffix` (temporaryNameFor in platform/AtomicFile.h).
inline constexpr std::string_view siblingTemporaryPrefix = ".arvenhold-tmp-";
inline constexpr std::string_view temporarySuffix = ".arvenhold-tmp";

// Whether a file name is one of the two forms above. Any thread.
bool isTemporaryName(std::string_view fileName);

// A sibling temporary's name in the directory of `target` that this process
// has not given out before, carrying `owner` when it is not empty. Any
// thread; never throws but std::bad_alloc.
std::filesystem::path unusedSiblingTemporaryName(const std::filesystem::path& target, std::string_view owner = {});

// Whether `fileName` is a sibling temporary made for this (non-empty) owner.
// Any thread.
bool isSiblingTemporaryOf(std::string_view fileName, std::string_view owner);

// A new, uniquely named file in the directory of `target`, open for writing:
// created exclusively (never an existing file, link or pipe). It is removed
// when the object goes away unless it was moved over the target with
// commit(); so a failure at any point leaves no trace of it. One thread at a
// time; an object may be moved to another owner.
class SiblingTempFile {
public:
    // Throws std::system_error when the file cannot be created. Without a
    // `mode` the new content takes the mode of the target it replaces (an
    // update keeps a program executable); with one, it keeps that mode. Its
    // name carries `owner` (unusedSiblingTemporaryName).
    explicit SiblingTempFile(const std::filesystem::path& target, std::optional<int> mode = std::nullopt,
                             std::string_view owner = {});
    ~SiblingTempFile();
    SiblingTempFile(SiblingTempFile&& other) noexcept;
    SiblingTempFile& operator=(SiblingTempFile&&) = delete;
    SiblingTempFile(const SiblingTempFile&) = delete;
    SiblingTempFile& operator=(const SiblingTempFile&) = delete;

    int fd() const { return file_.get(); }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& target() const { return target_; }

    // Writes all of `bytes` at the current position. Throws std::system_error.
    void write(std::string_view bytes);
    // Forces what was written to the disk, so that after a crash the target
    // holds either the old or the whole new content. Throws std::system_error.
    void sync();

    // Whether commit() still has to make the content durable itself.
    enum class Flush { now, alreadyDone };

    // Gives the file the permission bits of the target it replaces when no
    // mode was asked for (set-id bits are not carried over), makes its content durable unless the caller already
    // flushed it, closes it and renames it over the target in one step. Throws std::system_error; the file is then
    // still removed by the destructor.
    void commit(Flush flush = Flush::now);

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    FileDescriptor file_;
    bool keepTargetMode_ = true;
    bool committed_ = false;
};

}  // namespace arvenhold::platform
