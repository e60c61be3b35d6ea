#pragma once

#include <string>
#include <string_view>

namespace arvenhold::core {

// The published version text as it is compared: without a leading UTF-8
// byte-order mark and without blanks, tabs and line breaks around it. A
// hand-edited Version.txt often gains one of those; compared as they come,
// they would make every start install the same successor again.
std::string normalizedVersionText(std::string_view published);

// Throws std::invalid_argument unless `text` may be published as the version
// text: empty text (which the launcher ignores), control characters, blanks
// at either end, and anything but numbers joined by dots, which launchers
// could not order (core/VersionOrder.h).
void checkVersionText(const std::string& text);

}  // namespace arvenhold::core
