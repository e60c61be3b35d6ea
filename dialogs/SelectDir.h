#pragma once

#include "dialogs/FolderBrowser.h"

#include <string>

namespace arvenhold::core {
class LauncherState;
}

namespace arvenhold::dialogs {

// Lets the player pick the client directory in the folder picker, whose
// instruction follows the launcher's language. It keeps nothing between
// calls; the settings dialog makes a new one for each choice.
class TSelectDir {
public:
    TSelectDir(const core::LauncherState& state, FolderBrowser& browser);

    // The chosen folder's full path, or empty text when the player cancels
    // or the language is neither 0 nor 1 (then no picker opens).
    std::string SelectDirectoryC();

private:
    const core::LauncherState& state_;
    FolderBrowser& browser_;
};

}  // namespace arvenhold::dialogs
