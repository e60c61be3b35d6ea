#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace arvenhold::fuzz {

// The line rule written out character by character, apart from the engine's
// splitter: a NUL ends the text; CR LF, a lone CR and a lone LF each end a
// line; a break at the very end opens no further line.
inline std::vector<std::string> modelLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            current += c;
            open = true;
            continue;
        }
        lines.push_back(current);
        current.clear();
        open = false;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (open) lines.push_back(current);
    return lines;
}

}  // namespace arvenhold::fuzz
