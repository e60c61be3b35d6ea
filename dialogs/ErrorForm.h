#pragma once

#include "dialogs/OverlayDialog.h"

#include <cstdint>
#include <functional>

namespace arvenhold::dialogs {

// The error dialog: tells the player that the service could not be reached
// at start-up. Its one button, OK, closes the main window, which ends the
// program. Shown without blocking over the main window.
class TForm3 final : public OverlayDialog {
public:
    // `mainWindowPosition` gives the main window's left and top;
    // `closeMainWindow` closes it; `language` gives the launcher's language,
    // in which the window is titled. `clock` drives the fades (null: the
    // system's steady clock).
    TForm3(std::function<QPoint()> mainWindowPosition, std::function<void()> closeMainWindow,
           std::function<std::int32_t()> language, QWidget* parent = nullptr, const skin::Clock* clock = nullptr);

    // Runs on every showing: places the dialog over the main window.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    void applyReleased() override;
    // Escape hides the dialog and leaves the launcher running: the player
    // may still start an installed game without the service.
    void escapePressed() override { hide(); }

private:
    std::function<QPoint()> mainWindowPosition_;
    std::function<void()> closeMainWindow_;
};

}  // namespace arvenhold::dialogs
