#pragma once

#include <QPoint>

namespace arvenhold::app {

// The two dialogs as the main window uses them: shown without waiting, and
// the settings dialog moved along when the main window is dragged.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    virtual void showSettingsDialog() = 0;
    virtual void showErrorDialog() = 0;
    virtual void moveSettingsDialogTo(QPoint topLeft) = 0;
};

}  // namespace arvenhold::app
