#pragma once

#include "dialogs/FolderBrowser.h"

class QFileDialog;
class QString;

namespace arvenhold::dialogs {

// The folder picker of the toolkit, shown modal to the whole application.
// On Windows it is the system's own folder dialog; elsewhere it is the
// toolkit's widget dialog, read-only (no folder can be created, renamed or
// deleted from it) and without its "new folder" button.
class QtFolderBrowser final : public FolderBrowser {
public:
    std::string browseForFolder(const std::string& instruction) override;
};

// Sets up `dialog` as the folder picker: folders only, the instruction as
// its title, opening at the desktop with nothing selected, no way to make a
// new folder. Separate so that the set-up can be checked without showing it.
void configureFolderDialog(QFileDialog& dialog, const QString& instruction);

}  // namespace arvenhold::dialogs
