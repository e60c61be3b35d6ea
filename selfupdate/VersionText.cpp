/*
 * Trims a version text for comparison. The byte-order mark goes first, since it would otherwise
 * hide blanks behind it.
 */
#include "selfupdate/VersionText.h"

namespace arvenhold::selfupdate {

std::string normalizedVersionText(std::string_view published) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    constexpr std::string_view blanks = " \t\r\n";
    if (published.starts_with(byteOrderMark)) published.remove_prefix(byteOrderMark.size());
    std::size_t first = published.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    std::size_t last = published.find_last_not_of(blanks);
    // For " 1.4\r\n" first is 1 and last is 3, giving "1.4".
    return std::string(published.substr(first, last - first + 1));
}

}  // namespace arvenhold::selfupdate
