#pragma once

#include "core/ReservedNames.h"

#include <filesystem>

namespace arvenhold::update {

// Under the directory lock: removes every run temporary (a name beginning
// with core::runTemporaryPrefix) below `clientDir` that earlier runs left
// behind (a crash, a kill). Symbolic links are not
// followed. Returns how many were removed; a file that cannot be removed is
// logged and left.
int removeRunTemporaries(const std::filesystem::path& clientDir);

}  // namespace arvenhold::update
