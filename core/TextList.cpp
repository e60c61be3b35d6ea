/*
 * Converts between one text and its list of lines. Joining always writes CR LF, so splitting and
 * joining again unifies mixed line breaks and ends the last line with one.
 */
#include "core/TextList.h"

namespace arvenhold::core {

TextList splitTextIntoLines(std::string_view text) {
    if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    TextList lines;
    std::size_t start = 0;
    // Reaching the end right after a break adds nothing: "a\n" gives one line, while "\n\n" gives
    // two empty ones and empty text gives none.
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF must be skipped as a pair, or each would add an empty line. In "a\r\nb" the break
        // is at 1 and the next line starts at 3.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::string joinLinesWithCrLf(const TextList& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace arvenhold::core
