#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace arvenhold::platform {

// The one conversion between the engine's UTF-8 text and file system paths.
// A path made from a plain std::string would be decoded in the system's code
// page on Windows (a Cyrillic name becomes garbage); these decode and encode
// UTF-8 on every system. Any thread; invalid UTF-8 throws
// std::system_error on Windows.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace arvenhold::platform
