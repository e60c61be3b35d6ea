#pragma once

#include "core/ReservedNames.h"

#include <filesystem>

namespace arvenhold::update {

// Under the directory lock: removes every run temporary below `clientDir`
// that earlier runs of this folder left behind (a crash, a kill): a name
// that begins with core::runTemporaryPrefix followed by `lockIdentity`, the
// identity of the folder's lock (platform::DirectoryLock::identity). So the
// temporaries of a run on a nested client folder, or of a run on a folder
// this one is nested in, are never touched. Symbolic links are not followed.
// Returns how many were removed; a file that cannot be removed is logged and
// left.
int removeRunTemporaries(const std::filesystem::path& clientDir, std::string_view lockIdentity);

}  // namespace arvenhold::update
