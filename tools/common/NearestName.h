#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arvenhold::tools {

// The known name a mistyped one most likely meant: the nearest by edit
// distance (insertions, deletions, substitutions and swaps of two neighbours
// count one each), when it lies within two edits and a third of the typed
// name's length. Nothing when no name is that near. Any thread.
std::optional<std::string> nearestName(std::string_view typed, const std::vector<std::string>& known);

}  // namespace arvenhold::tools
