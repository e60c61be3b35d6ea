/*
 * Takes the window's place in the tests: button actions become strings in a list, while positions
 * and selections are plain fields that tests set and read. The skin calls it synchronously, so the
 * list is up to date as soon as a pointer event returns.
 */
#pragma once

#include "skin/MainWindowActions.h"

#include <functional>
#include <string>
#include <vector>

namespace arvenhold::skin::testing {

// Records every action the main window's buttons ask for, in order. A test
// may hook code that runs inside an action (as the window's own would).
class RecordingActions : public MainWindowActions {
public:
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;
    QPoint window{300, 200};
    QPoint dialog{0, 0};
    int selected = 3;
    int language = 1;

    void fullCheckReleased() override { record("fullCheck"); }
    void quickCheckReleased() override { record("quickCheck"); }
    void startGameClicked() override { record("startGame"); }
    void cancelClicked() override { record("cancel"); }
    void settingsClicked() override { record("settings"); }
    void minimiseReleased() override { record("minimise"); }
    void closeReleased() override { record("close"); }
    void serverTabReleased(int server) override { record("server " + std::to_string(server)); }
    void languageFlagClicked(int language) override { record("language " + std::to_string(language)); }

    // A recorded tab release or flag click doesn't change these answers. A test that needs the
    // selection to follow must set the field, for example from onCall.
    int selectedServer() const override { return selected; }
    int selectedLanguage() const override { return language; }
    QPoint windowPosition() const override { return window; }
    // Moves are kept as the latest position only and don't appear in calls.
    void moveWindowTo(QPoint topLeft) override { window = topLeft; }
    void moveSettingsDialogTo(QPoint topLeft) override { dialog = topLeft; }

private:
    void record(const std::string& call) {
        calls.push_back(call);
        // The call is already in the list when the hook runs. The check is needed because calling
        // an empty std::function throws.
        if (onCall) onCall(call);
    }
};

}  // namespace arvenhold::skin::testing
