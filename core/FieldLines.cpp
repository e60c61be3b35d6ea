/*
 * Reads signed documents one field at a time, moving a view forward over the caller's text. Taking
 * a field checks its name, line end and value before handing out the value; the two free functions
 * then break values into words and numbers. The returned views point into the original text, which
 * must outlive them.
 */
#include "core/FieldLines.h"

#include <algorithm>
#include <limits>

namespace arvenhold::core {

bool FieldLines::nextIs(std::string_view name) const {
    // The ": " must follow directly, so "Root" does not match a line that starts with
    // "Root-Version: ".
    return rest_.starts_with(name) && rest_.substr(name.size()).starts_with(": ");
}

std::string_view FieldLines::take(std::string_view name) {
    ++line_;
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
        throw DocumentFormatError("line " + std::to_string(line_) + " has no line feed");
    }
    if (!nextIs(name)) {
        throw DocumentFormatError("line " + std::to_string(line_) + " is not the field " + std::string(name));
    }
    // For "Sequence: 12" the name has 8 characters and the line feed is at 12, so the value starts
    // at 10 and is 12 - 8 - 2 = 2 long. The name check above ensures that this subtraction cannot
    // wrap.
    const std::string_view value = rest_.substr(name.size() + 2, end - name.size() - 2);
    rest_.remove_prefix(end + 1);
    const bool printable =
        std::all_of(value.begin(), value.end(), [](unsigned char c) { return c >= 0x20 && c != 0x7f; });
    if (value.empty() || !printable || value.front() == ' ' || value.back() == ' ') {
        throw DocumentFormatError("the field " + std::string(name) + " on line " + std::to_string(line_) +
                                  " is empty, has blanks at its ends or holds a control character");
    }
    return value;
}

std::uint64_t parseDecimal(std::string_view text, std::string_view what) {
    const bool digits =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // "0" passes, while "007" is refused, so a number has one spelling only.
    if (!digits || (text.size() > 1 && text.front() == '0')) {
        throw DocumentFormatError(std::string(what) + " is not a plain decimal number");
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. At
        // 1844674407370955161 a further digit 5 just reaches the 64-bit maximum and a 6 is
        // refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            throw DocumentFormatError(std::string(what) + " is too large");
        }
        value = value * 10 + digit;
    }
    return value;
}

std::string_view takeWord(std::string_view& text, std::string_view what) {
    const std::size_t blank = text.find(' ');
    // A word must be followed by a blank, so the last part of a value cannot be taken this way;
    // callers use what remains in the text instead.
    if (blank == std::string_view::npos || blank == 0) {
        throw DocumentFormatError(std::string(what) + " is missing");
    }
    const std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank + 1);
    return word;
}

}  // namespace arvenhold::core
