#pragma once

#include "app/DialogHost.h"
#include "dialogs/SettingsDialogHost.h"

namespace arvenhold::dialogs {
class TForm2;
class TForm3;
}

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

// The main window's view of the settings dialog (TForm2) and the error
// dialog (TForm3).
class LauncherDialogs final : public DialogHost {
public:
    LauncherDialogs(dialogs::TForm2& settings, dialogs::TForm3& error) : settings_(settings), error_(error) {}

    void showSettingsDialog() override;
    void showErrorDialog() override;
    void moveSettingsDialogTo(QPoint topLeft) override;

private:
    dialogs::TForm2& settings_;
    dialogs::TForm3& error_;
};

}  // namespace arvenhold::app
