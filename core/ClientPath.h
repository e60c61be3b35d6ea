#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace arvenhold::core {

// The name rules of one path component in the client directory, shared by
// the engine (which refuses such entries) and the publisher (which refuses
// to list such files). Any thread; no failure.
//
// Device names are core/DeviceNames.h, the names an update run keeps for
// itself core/ReservedNames.h.
// Whether Windows would drop the component's last character (a dot or a
// blank), so the file would get another name than the one listed.
bool endsInDotOrBlank(std::string_view component);

// The local path of a patch list entry's relative path ("\system\game.exe")
// below the client directory, or nothing when the relative path is not a
// plain name inside it. Refused: an empty path, one without its leading
// backslash, empty, "." or ".." components, characters that Windows forbids
// in names (':' included, so no drive letters and no alternate streams),
// control characters, "#", Windows device names (isWindowsDeviceName), the
// names an update run keeps for itself (isReservedName),
// names ending in a dot or a
// blank, and any path whose existing part leaves the client directory through
// a symbolic link. Backslashes and slashes both separate components.
std::optional<std::filesystem::path> localPathFor(const std::filesystem::path& clientDir, std::string_view relative);

// The text after the last backslash of a relative path: the name shown on the
// status line.
std::string shownName(std::string_view relative);

}  // namespace arvenhold::core
