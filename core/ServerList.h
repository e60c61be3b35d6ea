#pragma once

#include "core/TextList.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace arvenhold::core {

// Servers are numbered 1 to this: the window has a tab for each.
inline constexpr int maxServerNumber = 4;

// Whether `n` numbers a server (1 to maxServerNumber).
constexpr bool isServerNumber(std::int32_t n) { return n >= 1 && n <= maxServerNumber; }

// The server list "Settings.txt": exactly five lines, the number of servers
// and then the names of servers 1 to 4.
struct ServerList {
    std::int32_t count = 0;
    std::array<std::string, maxServerNumber> names;
};

// The list in `lines`, or nothing when it is not accepted: not exactly five
// lines, or a first line that is not a decimal 32-bit integer (blanks around
// it allowed). A list whose count cannot be read is ignored as a whole, the
// same as a list of another length, so the tabs keep their design look.
std::optional<ServerList> readServerList(const TextList& lines);

// The lines of a fetched server list body: a leading UTF-8 byte order mark
// is dropped, then the text is split into lines.
TextList serverListLines(std::string_view body);

// The text of a server list: the count and the four names, each line ended
// by CR LF.
std::string serverListText(std::int32_t count, const std::array<std::string, maxServerNumber>& names);

// Whether tab 1 to 4 stays visible for a server count: tab 1 always, the
// others when their number is not above the count.
bool serverTabShown(int tab, std::int32_t count);

}  // namespace arvenhold::core
