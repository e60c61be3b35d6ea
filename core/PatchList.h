#pragma once

#include "core/TextList.h"

#include <cstddef>
#include <string_view>

namespace arvenhold::core {

// The first line of a patch list. The reader skips its first ten characters
// unread, so the heading the publisher writes has exactly that length.
inline constexpr std::size_t patchListHeadingLength = 10;
inline constexpr std::string_view patchListHeading = "[CRITICAL]";
static_assert(patchListHeading.size() == patchListHeadingLength);
// The line between the critical and the normal entries.
inline constexpr std::string_view normalSectionMarker = "[NORMAL]";

// The two entry lists of a patch list: the critical entries, and the critical
// entries followed by the normal ones.
struct PatchSections {
    TextList critical;
    TextList normal;
};

// Cuts the lines of a fetched patch list into its sections. The text is
// rebuilt with CR LF line ends; the critical section runs from its 11th
// character (after the ten-character heading) to the "[NORMAL]" marker, the
// normal section from ten characters after the marker's start to the end.
// Both are trimmed of characters of code 32 and below at their two ends.
PatchSections cutPatchList(const TextList& listF);

}  // namespace arvenhold::core
