#pragma once

#include <string>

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

}  // namespace arvenhold::core
