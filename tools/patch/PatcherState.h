#pragma once

#include <filesystem>

namespace arvenhold::patch {

// The file where arvenhold-patch keeps its state, the time of each server's
// last transfer ("Settings"/"lastUpdateN"): patch.ini in the state folder
// (~/.local/state/arvenhold/, %LOCALAPPDATA%\Arvenhold\). Earlier versions
// kept these dates in patch.ini of the settings folder; while the state file
// does not exist, they are moved over once (copied, then the old file,
// which held nothing else, is removed), so players keep their dates.
// Main thread of the tool; a failed move is logged and leaves the old file,
// the run goes on with what the state file holds.
std::filesystem::path patcherStateFile(const std::filesystem::path& stateFolder,
                                       const std::filesystem::path& settingsFolder);

}  // namespace arvenhold::patch
