#include "core/VersionText.h"

#include "core/VersionOrder.h"

#include <algorithm>
#include <stdexcept>

namespace arvenhold::core {

std::string normalizedVersionText(std::string_view published) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    constexpr std::string_view blanks = " \t\r\n";
    // The mark goes first because it is not among the blanks; left in place, it would shield the
    // blanks behind it from trimming.
    if (published.starts_with(byteOrderMark)) published.remove_prefix(byteOrderMark.size());
    std::size_t first = published.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    std::size_t last = published.find_last_not_of(blanks);
    return std::string(published.substr(first, last - first + 1));
}

void checkVersionText(const std::string& text) {
    if (text.empty()) throw std::invalid_argument("the version text is empty (the launcher would ignore it)");
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        throw std::invalid_argument("the version text holds a line break or another control character");
    }
    if (text.front() == ' ' || text.back() == ' ') {
        throw std::invalid_argument("the version text starts or ends with a blank");
    }
    if (!compareVersions(text, text)) {
        throw std::invalid_argument("the version text is not numbers joined by dots (launchers compare in order)");
    }
}

}  // namespace arvenhold::core
