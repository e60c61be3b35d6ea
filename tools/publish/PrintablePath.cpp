#include "tools/publish/PrintablePath.h"

namespace arvenhold::publish {
namespace {

void appendEscaped(std::string& text, std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : bytes) {
        text += "\\x";
        text += hex[c >> 4];
        text += hex[c & 15];
    }
}

// Characters a terminal would not show as a mark of their own: C1 controls,
// zero-width and direction marks, line and paragraph separators, the
// byte-order mark and the interlinear annotation controls.
bool isInvisible(char32_t c) {
    return c < 0xA0 || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::optional<CodePoint> codePointAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) return CodePoint{lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    const char32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
    return CodePoint{value, length};
}

std::string shown(std::string_view path) {
    std::string text;
    for (std::size_t at = 0; at < path.size();) {
        const unsigned char c = static_cast<unsigned char>(path[at]);
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
            ++at;
            continue;
        }
        const auto point = codePointAt(path, at);
        const std::size_t length = point ? point->bytes : 1;
        if (point && !isInvisible(point->value)) {
            text += path.substr(at, length);
        } else {
            appendEscaped(text, path.substr(at, length));
        }
        at += length;
    }
    return text;
}

}  // namespace arvenhold::publish
