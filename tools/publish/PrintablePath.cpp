/*
 * Escapes a path byte by byte: é in UTF-8 becomes \xC3\xA9.
 */
#include "tools/publish/PrintablePath.h"

namespace arvenhold::publish {

std::string shown(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    // Unsigned, as a negative char would make c >> 4 a negative index into hex.
    for (unsigned char c : path) {
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    return text;
}

}  // namespace arvenhold::publish
