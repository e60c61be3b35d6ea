/*
 * Turns a fetched server list into a count and four names, and decides from the count which tabs
 * show. The body goes through serverListLines first, and readServerList then takes or rejects its
 * lines as a whole.
 */
#include "app/ServerList.h"

#include "app/SettingsStore.h"

namespace arvenhold::app {
namespace {

constexpr std::size_t serverListLineCount = 5;
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

std::string trimBlanks(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<ServerList> readServerList(const update::TextList& lines) {
    if (lines.size() != serverListLineCount) return std::nullopt;
    auto count = parseStoredInteger(trimBlanks(lines[0]));
    if (!count) return std::nullopt;
    ServerList list;
    list.count = *count;
    for (std::size_t i = 0; i < list.names.size(); ++i) list.names[i] = lines[i + 1];
    return list;
}

update::TextList serverListLines(std::string_view body) {
    if (body.starts_with(utf8ByteOrderMark)) body.remove_prefix(utf8ByteOrderMark.size());
    return update::splitTextIntoLines(body);
}

bool serverTabShown(int tab, std::int32_t count) { return tab == 1 || tab <= count; }

}  // namespace arvenhold::app
