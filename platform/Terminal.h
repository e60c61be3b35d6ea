#pragma once

#include <cstdio>

namespace arvenhold::platform {

// Whether `stream` writes to a terminal (and not to a file or a pipe). Any
// thread; false when it cannot be told.
bool isTerminal(std::FILE* stream);

}  // namespace arvenhold::platform
