#include "app/LauncherDialogs.h"

#include "app/MainForm.h"
#include "core/ServerList.h"
#include "dialogs/ErrorForm.h"
#include "dialogs/ProcessDirectory.h"
#include "dialogs/SettingsForm.h"

namespace arvenhold::app {

QPoint MainWindowSettingsHost::mainWindowPosition() const { return window_.pos(); }

QString MainWindowSettingsHost::serverName(std::int32_t server) const {
    // Checked first, so that no label is looked up for a server that has no tab.
    if (!core::isServerNumber(server)) return {};
    return window_.scene().label(QStringLiteral("SERVER_NAME_%1").arg(server)).text();
}

// The server's own folder shows before it is made.
std::string MainWindowSettingsHost::currentDirectory() const {
    const auto text = window_.clientDirectory().u8string();
    return std::string(text.begin(), text.end());
}

bool MainWindowSettingsHost::enterClientDirectory(const std::string& path) {
    return window_.enterClientDirectory(path);
}

LauncherDialogs::LauncherDialogs(TForm1& window)
    : settingsHost_(window),
      settings_(std::make_unique<dialogs::TForm2>(window, settingsHost_, &window)),
      error_(std::make_unique<dialogs::TForm3>([&window] { return window.pos(); }, [&window] { window.close(); },
                                               [&window] { return window.getLanguage(); }, &window)) {
    // The veils darken a copy of the main window, not the desktop's
    // composition, which a desktop without a compositor paints black.
    const auto copyOfWindow = [&window] { return window.grab(); };
    settings_->setBackdrop(copyOfWindow);
    error_->setBackdrop(copyOfWindow);
}

LauncherDialogs::~LauncherDialogs() = default;

void LauncherDialogs::showSettingsDialog() {
    // Showing a visible widget again raises no new show event, so an open dialog is refreshed by
    // hand.
    if (settings_->isVisible()) settings_->FormShow();
    settings_->show();
    settings_->raise();
}

void LauncherDialogs::showErrorDialog() {
    error_->show();
    error_->raise();
}

void LauncherDialogs::moveSettingsDialogTo(QPoint topLeft) { settings_->move(topLeft); }

}  // namespace arvenhold::app
