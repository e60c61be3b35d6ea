/*
 * Converts by way of char8_t strings, the type that std::filesystem takes as UTF-8 whatever the
 * system's narrow encoding is.
 */
#include "platform/Utf8Path.h"

namespace arvenhold::platform {

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace arvenhold::platform
