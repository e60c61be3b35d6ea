/*
 * Converts the server list between its text and a ServerList. A fetched body goes through
 * serverListLines and then readServerList, which accepts or refuses it as a whole; serverListText
 * writes the same layout back.
 */
#include "core/ServerList.h"

#include "core/SettingsStore.h"

namespace arvenhold::core {
namespace {

constexpr std::size_t serverListLineCount = 1 + maxServerNumber;
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

std::string trimBlanks(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    // Text of blanks alone becomes empty.
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<ServerList> readServerList(const TextList& lines) {
    if (lines.size() != serverListLineCount) return std::nullopt;
    auto count = parseStoredInteger(trimBlanks(lines[0]));
    if (!count) return std::nullopt;
    ServerList list;
    list.count = *count;
    // The length check above keeps i + 1 in range; names are copied as they stand, blanks
    // included.
    for (std::size_t i = 0; i < list.names.size(); ++i) list.names[i] = lines[i + 1];
    return list;
}

TextList serverListLines(std::string_view body) {
    if (body.starts_with(utf8ByteOrderMark)) body.remove_prefix(utf8ByteOrderMark.size());
    return splitTextIntoLines(body);
}

std::string serverListText(std::int32_t count, const std::array<std::string, maxServerNumber>& names) {
    TextList lines{std::to_string(count)};
    lines.insert(lines.end(), names.begin(), names.end());
    return joinLinesWithCrLf(lines);
}

// A count of 2 shows tabs 1 and 2; a count of 0 or below still leaves tab 1.
bool serverTabShown(int tab, std::int32_t count) { return tab == 1 || tab <= count; }

}  // namespace arvenhold::core
