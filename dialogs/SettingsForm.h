#pragma once

#include "dialogs/FolderBrowser.h"
#include "dialogs/OverlayDialog.h"
#include "dialogs/QtFolderBrowser.h"
#include "dialogs/SettingsDialogHost.h"

#include <string>

namespace arvenhold::core {
class LauncherState;
}

namespace arvenhold::dialogs {

// The settings dialog: shows the selected server's name, the time of its last
// update and its client directory, and lets the player choose another client
// directory for it. Shown without blocking over the main window; applying or
// closing hides it.
//
// A folder is stored only when it was chosen at the current opening and could
// be made the current directory: applying without a choice keeps the stored
// directory and the current directory, and a chosen folder that cannot be
// entered is neither stored nor entered. Cancelling the folder picker changes
// nothing: the path label always shows the folder that Apply keeps.
class TForm2 final : public OverlayDialog {
public:
    // `browser` is the folder picker (null: the toolkit's); `clock` drives
    // the fades (null: the system's steady clock).
    TForm2(core::LauncherState& state, SettingsDialogHost& host, QWidget* parent = nullptr,
           FolderBrowser* browser = nullptr, const skin::Clock* clock = nullptr);

    // Runs on every showing: places the dialog over the main window and
    // refreshes the labels from the store.
    void FormShow();
    // The main window's name of the selected server; empty outside 1 to 4.
    QString getServerName() const;
    void DirButtonClick();
    void CloseIMGClick();

    // The folder chosen at this opening; empty when none was.
    const std::string& chosenDirectory() const { return dir_; }

protected:
    void showEvent(QShowEvent* event) override;
    void applyReleased() override;
    void escapePressed() override { CloseIMGClick(); }

private:
    void addControls();
    void addAccess();
    std::function<QString()> inLanguage(const char* russian, const char* english) const;
    void fadeInOnHover(skin::ImageControl& image);
    void storeChosenDirectory();

    core::LauncherState& state_;
    SettingsDialogHost& host_;
    QtFolderBrowser systemBrowser_;
    FolderBrowser& browser_;
    std::string dir_;
};

}  // namespace arvenhold::dialogs
