#pragma once

#include "platform/SiblingTempFile.h"

#include <string_view>

namespace arvenhold::core {

// Names an update run keeps for itself in a client directory. Every file a
// run writes before it is installed (a download, an unpacked file) lies
// beside its target under a name that begins with `runTemporaryPrefix`, and
// the directory lock is the file `directoryLockName` at the top. A patch
// list cannot name such a file and the publisher refuses one, so removing
// them never touches a file of the client.
inline constexpr std::string_view reservedNamePrefix = ".arvenhold-";
inline constexpr std::string_view runTemporaryPrefix = platform::siblingTemporaryPrefix;
inline constexpr std::string_view directoryLockName = ".arvenhold-lock";

// True for a path component that begins with `reservedNamePrefix`, in any
// letter case (Windows does not tell them apart). Any thread.
bool isReservedName(std::string_view component);

}  // namespace arvenhold::core
