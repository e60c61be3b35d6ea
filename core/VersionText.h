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
// text: the launcher compares it character for character after the
// normalisation above, so empty text (which the launcher ignores), control
// characters and blanks at either end are refused.
void checkVersionText(const std::string& text);

}  // namespace arvenhold::core
