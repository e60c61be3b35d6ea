/*
 * Reads and changes the current directory, which the whole process shares, converting between
 * UTF-8 text and native paths on the way.
 */
#include "dialogs/ProcessDirectory.h"

#include <filesystem>
#include <system_error>

namespace arvenhold::dialogs {
namespace {

// The char8_t string makes the path constructor read the bytes as UTF-8; a plain std::string would
// be taken in the native narrow encoding, which on Windows can differ.
std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::string currentDirectoryText() {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    // A failed query gives empty text instead of an exception.
    return error ? std::string() : utf8FromPath(current);
}

bool enterDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    std::filesystem::current_path(pathFromUtf8(path), error);
    return !error;
}

}  // namespace arvenhold::dialogs
