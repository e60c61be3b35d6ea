#pragma once

#include "platform/SiblingTempFile.h"

#include <string>
#include <string_view>

namespace arvenhold::core {

// Names an update run keeps for itself in a client directory. Every file a
// run writes before it is installed lies under a name that begins with
// `reservedNamePrefix`: an unpacked file beside its target under
// `runTemporaryPrefix` followed by the folder's lock identity (removed by
// the next run of that folder, update/RunTemporary.h), a stream being fetched at
// the top under `partialStreamPrefix` with its record beside it, ending in
// `partialRecordSuffix` (kept for the next run while its file is still
// wanted), the byte ranges a delta update fetched, at the top under
// `deltaPiecePrefix` (kept for the next run while their file is wanted),
// and the directory lock, the file `directoryLockName` at the top.
// A patch list cannot name such a file and the publisher refuses one, so
// removing them never touches a file of the client.
inline constexpr std::string_view reservedNamePrefix = ".arvenhold-";
inline constexpr std::string_view runTemporaryPrefix = platform::siblingTemporaryPrefix;
inline constexpr std::string_view partialStreamPrefix = ".arvenhold-partial-";
inline constexpr std::string_view partialRecordSuffix = ".record";
inline constexpr std::string_view deltaPiecePrefix = ".arvenhold-delta-";
inline constexpr std::string_view directoryLockName = ".arvenhold-lock";

// True for a path component that begins with `reservedNamePrefix`, in any
// letter case (Windows does not tell them apart). Any thread.
bool isReservedName(std::string_view component);

// The name a run keeps a listed file's download under at the top of the
// client folder: `prefix` and the MD5 digest text of the listed path, so
// that any path gives one plain, fixed-length name. Any thread.
std::string keptNameFor(std::string_view prefix, std::string_view listedPath);

}  // namespace arvenhold::core
