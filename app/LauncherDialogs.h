#pragma once

#include "app/DialogHost.h"
#include "dialogs/SettingsDialogHost.h"

#include <memory>

namespace arvenhold::dialogs {
class TForm2;
class TForm3;
}  // namespace arvenhold::dialogs

namespace arvenhold::app {

class TForm1;

// What the settings dialog reads from and asks of the main window.
class MainWindowSettingsHost final : public dialogs::SettingsDialogHost {
public:
    explicit MainWindowSettingsHost(TForm1& window) : window_(window) {}

    QPoint mainWindowPosition() const override;
    QString serverName(std::int32_t server) const override;
    std::string currentDirectory() const override;
    bool enterClientDirectory(const std::string& path) override;

private:
    TForm1& window_;
};

// The settings dialog (TForm2) and the error dialog (TForm3), made after the
// main window and owned by it: each is a tool window of the main window, so
// it is transient for it, has no taskbar or Alt-Tab entry of its own, stays
// above it and is minimised and restored with it. Main thread only; the
// dialogs go with this object, which must go before the main window.
class LauncherDialogs final : public DialogHost {
public:
    explicit LauncherDialogs(TForm1& window);
    ~LauncherDialogs() override;
    LauncherDialogs(const LauncherDialogs&) = delete;
    LauncherDialogs& operator=(const LauncherDialogs&) = delete;

    // Shows the settings dialog, or refreshes it from the store and the
    // selected server when it is already open.
    void showSettingsDialog() override;
    void showErrorDialog() override;
    void moveSettingsDialogTo(QPoint topLeft) override;

    dialogs::TForm2& settings() { return *settings_; }
    dialogs::TForm3& error() { return *error_; }

private:
    MainWindowSettingsHost settingsHost_;
    std::unique_ptr<dialogs::TForm2> settings_;
    std::unique_ptr<dialogs::TForm3> error_;
};

}  // namespace arvenhold::app
