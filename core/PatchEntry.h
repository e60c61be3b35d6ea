#pragma once

#include "core/LineSeparetor.h"

#include <string>
#include <string_view>
#include <utility>

namespace arvenhold::core {

// One entry of the patch list, as the engine reads it and the publisher
// writes it.
struct PatchEntry {
    // The client file's path as listed: relative, backslashes, a leading
    // backslash ("\system\game.exe"; listPath() makes it).
    std::string path;
    // Its MD5 digest text: 32 upper-case hexadecimal digits.
    std::string digest;
    // Listed in the critical section as well (the publisher's pattern
    // match); the engine reads the section it is asked for and leaves this
    // false.
    bool critical = false;

    bool operator==(const PatchEntry&) const = default;
};

// The entry of one patch list line, split by splitLine at its first ";".
// Nothing is checked here: the scan and the run check path and digest.
inline PatchEntry patchEntryOf(std::string_view line) {
    auto [path, digest] = splitLine(line);
    return {std::move(path), std::move(digest)};
}

}  // namespace arvenhold::core
