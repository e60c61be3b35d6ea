#pragma once

#include <optional>
#include <string_view>

namespace arvenhold::core {

// Orders launcher version texts made of decimal numbers joined by dots
// ("1.10.2"): compared number by number, a missing number counting as 0, so
// "1.2" equals "1.2.0" and "1.10" is above "1.9". Nothing for any other text
// (letters, blanks, empty numbers), which a signed launcher never accepts.
std::optional<int> compareVersions(std::string_view left, std::string_view right);

// True only when both texts are dotted numbers and `candidate` is above `running`.
bool isNewerVersion(std::string_view candidate, std::string_view running);

}  // namespace arvenhold::core
