#pragma once

#include "update/TextList.h"

namespace arvenhold::update {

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

}  // namespace arvenhold::update
