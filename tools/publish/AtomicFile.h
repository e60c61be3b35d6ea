#pragma once

#include <filesystem>
#include <string_view>

namespace arvenhold::publish {

// Every file this tool writes first appears under a temporary name in the same
// folder and is then renamed over its final name, so a reader (a launcher
// downloading at that moment) sees either the old or the new file, never a
// half-written one.
inline constexpr std::string_view temporarySuffix = ".arvenhold-tmp";

std::filesystem::path temporaryNameFor(const std::filesystem::path& target);

// Writes the bytes under the temporary name, flushes them to disk and renames
// the result over `target`. Creates missing parent folders.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Flushes everything written so far on the file system that holds `path`
// (one call instead of one flush per file, which costs seconds on big trees).
void flushFileSystem(const std::filesystem::path& path);

}  // namespace arvenhold::publish
