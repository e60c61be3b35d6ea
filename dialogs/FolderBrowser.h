#pragma once

#include <string>

namespace arvenhold::dialogs {

// The platform's modal folder picker. `browseForFolder` shows it with the
// given instruction, without a preselected folder, lets the player confirm
// only a file-system folder and returns that folder's full path in native
// form, or empty text when the player cancels or closes the picker.
class FolderBrowser {
public:
    virtual ~FolderBrowser() = default;
    virtual std::string browseForFolder(const std::string& instruction) = 0;
};

}  // namespace arvenhold::dialogs
