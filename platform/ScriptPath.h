#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace arvenhold::platform {

// The bytes that stand for `path` in a script that this system's shell
// reads: the name's own bytes on POSIX; on Windows the path in the console
// (OEM) code page, which cmd reads a batch file in. Nothing when a character
// of the path has no exact form there (it would name another folder). Any
// thread; nothing throws.
std::optional<std::string> scriptBytesOfPath(const std::filesystem::path& path);

}  // namespace arvenhold::platform
