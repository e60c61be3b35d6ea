#pragma once

#include "tools/patch/CommandLine.h"

namespace arvenhold::patch {

// Prints "DIGEST  FILE" for each file, like md5sum; 1 when any file could not
// be read, 0 otherwise.
int runDigest(const DigestOptions& options);

}  // namespace arvenhold::patch
