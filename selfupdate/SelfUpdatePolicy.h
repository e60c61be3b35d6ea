#pragma once

#include <filesystem>

namespace arvenhold::selfupdate {

// Whether the launcher may replace its own executable, which lies in
// `directory`. It may not in a packaged build (`packaged`: the package
// manager owns the file and replaces it), nor when the running user cannot
// create files in that directory (an installation in a system folder); the
// portable layout, a folder the player owns, may. A refusal is logged with
// its reason, and the version check then goes on as when the published
// version equals its own.
// Called on the version worker's thread; never throws.
bool maySelfReplace(const std::filesystem::path& directory, bool packaged);

}  // namespace arvenhold::selfupdate
