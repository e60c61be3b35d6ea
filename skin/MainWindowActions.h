#pragma once

#include <QPoint>

namespace arvenhold::skin {

// What the main window's buttons and background ask of the window. The skin
// starts the fades; the window implements the actions.
class MainWindowActions {
public:
    virtual ~MainWindowActions() = default;

    // Release over the full-check button: criticalCheck := false; doUpdate.
    virtual void fullCheckReleased() = 0;
    // Release over the quick-check button: criticalCheck := true; doUpdate.
    virtual void quickCheckReleased() = 0;
    // Click on the start button: start the game client (or fetch it).
    virtual void startGameClicked() = 0;
    // Click on the cancel button: cancel the run under way.
    virtual void cancelClicked() = 0;
    // Click on the settings button: show the settings dialog without waiting.
    virtual void settingsClicked() = 0;
    // Release over the minimise button: minimise the window.
    virtual void minimiseReleased() = 0;
    // Release over the close button: close the main window (ends the program).
    virtual void closeReleased() = 0;
    // Release over server tab `server` (1 to 4): setServer(server).
    virtual void serverTabReleased(int server) = 0;
    // Click on a flag: setLanguage(1) for English, setLanguage(0) for Russian.
    virtual void languageFlagClicked(int language) = 0;

    // The selected server (serverNum), whose tab shows as selected.
    virtual int selectedServer() const = 0;
    // The selected language (0 Russian, 1 English), in which the controls
    // are named for assistive technology.
    virtual int selectedLanguage() const = 0;

    // Window dragging: the main window's and the settings dialog's top left
    // corner in whole screen pixels.
    virtual QPoint windowPosition() const = 0;
    virtual void moveWindowTo(QPoint topLeft) = 0;
    virtual void moveSettingsDialogTo(QPoint topLeft) = 0;
};

}  // namespace arvenhold::skin
