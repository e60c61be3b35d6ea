#pragma once

#include "update/TextList.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace arvenhold::app {

// The server list "Settings.txt": exactly five lines, the number of servers
// and then the names of servers 1 to 4.
struct ServerList {
    std::int32_t count = 0;
    std::array<std::string, 4> names;
};

// The list in `lines`, or nothing when it is not accepted: not exactly five
// lines, or a first line that is not a decimal 32-bit integer (blanks around
// it allowed). A list whose count cannot be read is ignored as a whole, the
// same as a list of another length, so the tabs keep their design look.
std::optional<ServerList> readServerList(const update::TextList& lines);

// The lines of a fetched server list body: a leading UTF-8 byte order mark
// is dropped, then the text is split into lines.
update::TextList serverListLines(std::string_view body);

// Whether tab 1 to 4 stays visible for a server count: tab 1 always, the
// others when their number is not above the count.
bool serverTabShown(int tab, std::int32_t count);

}  // namespace arvenhold::app
