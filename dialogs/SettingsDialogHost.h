#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <string>

namespace arvenhold::dialogs {

// What the settings dialog needs from the main window.
class SettingsDialogHost {
public:
    virtual ~SettingsDialogHost() = default;

    // The main window's left and top on screen.
    virtual QPoint mainWindowPosition() const = 0;
    // The text of the main window's server name label of server 1 to 4.
    virtual QString serverName(std::int32_t server) const = 0;
    // The current (client) directory, UTF-8.
    virtual std::string currentDirectory() const = 0;
    // Makes the folder the current (client) directory; false, with nothing
    // changed, when it cannot be entered.
    virtual bool enterClientDirectory(const std::string& path) = 0;
};

}  // namespace arvenhold::dialogs
