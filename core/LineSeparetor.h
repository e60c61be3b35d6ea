#pragma once

#include <array>
#include <string>
#include <string_view>

namespace arvenhold::core {

// Splits a patch list entry at its first ";": entry 0 is the relative path
// before it (empty when there is none), entry 1 everything after it (the whole
// line when there is no ";"). Nothing is trimmed.
std::array<std::string, 2> splitLine(std::string_view line);

}  // namespace arvenhold::core
