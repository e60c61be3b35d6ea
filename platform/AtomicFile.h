#pragma once

#include "platform/SiblingTempFile.h"

#include <filesystem>
#include <string_view>

namespace arvenhold::platform {

// Writes `bytes` into a new temporary file beside `target`, forces them to
// the disk (a failed fsync is an error) and renames the file over `target`,
// so a reader or a crash at any moment sees either the old or the whole new
// file. Creates missing parent folders; the new file gets `mode` (less the
// umask); the temporary's name carries `owner` (SiblingTempFile). Any
// thread; throws std::system_error or std::filesystem::filesystem_error and
// then leaves no temporary behind.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, int mode = 0644,
                         std::string_view owner = {});

// For a writer that stages many files and renames them together after one
// flushFileSystem: the fixed temporary name of `target`, "<target>" +
// temporarySuffix.
std::filesystem::path temporaryNameFor(const std::filesystem::path& target);

// Flushes everything written so far on the file system that holds `path`
// (one call instead of one flush per file, which costs seconds on big
// trees). Throws std::system_error. POSIX only: the publisher's call.
#ifndef _WIN32
void flushFileSystem(const std::filesystem::path& path);
#endif

}  // namespace arvenhold::platform
