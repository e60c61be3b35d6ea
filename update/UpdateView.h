#pragma once

#include <cstdint>
#include <string>

namespace arvenhold::update {

// The controls of the main window that an update run changes. Every call is
// made on the main thread, inside a step that the worker waits for. The window
// implements it over its skin; the headless patcher prints; tests record.
class UpdateView {
public:
    virtual ~UpdateView() = default;

    // Busy look of the action buttons: start and the check buttons blocked,
    // cancel shown in the row of the run's kind (quick: y 420, full: y 390).
    virtual void showBusyLook(bool quickCheck) = 0;
    // Idle look: start and check buttons back, cancel and blocked images hidden.
    virtual void showIdleLook() = 0;

    virtual void setStatusText(const std::string& text) = 0;
    virtual void setFileCountText(const std::string& text) = 0;

    // Bar widths in pixels, 0 to 398, single precision as the controls hold them.
    virtual float totalProgressWidth() const = 0;
    virtual void setTotalProgressWidth(float width) = 0;
    virtual void setFileProgressWidth(float width) = 0;

    // Bytes of the current transfer so far and the size it announced (0 when
    // none), with every file progress step. The window has no use for them;
    // the headless patcher shows speed and remaining time.
    virtual void showTransferBytes(std::int64_t /*received*/, std::int64_t /*announced*/) {}
};

}  // namespace arvenhold::update
