#pragma once

#include <string>
#include <string_view>

namespace arvenhold::selfupdate {

// The published version text as it is compared: without a leading UTF-8
// byte-order mark and without blanks, tabs and line breaks around it. A
// hand-edited Version.txt often gains one of those; compared as they come,
// they would make every start install the same successor again.
std::string normalizedVersionText(std::string_view published);

}  // namespace arvenhold::selfupdate
