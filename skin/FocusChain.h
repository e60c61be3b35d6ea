#pragma once

#include "skin/Control.h"

#include <vector>

namespace arvenhold::skin {

// The keyboard focus among the controls of one scene: Tab and Shift+Tab step
// through the focusable controls (shown, with a keyboard action) in a fixed
// order and wrap round; Enter or Space runs the focused control's action. A
// focused control that is hidden (a busy look) hands the focus to the shown
// focusable control at its place, so the cancel button takes it from the
// check button it replaces and back. Main thread only.
class FocusChain {
public:
    void setOrder(std::vector<Control*> order) { order_ = std::move(order); }

    // The focused control, null when none is (or none is shown).
    Control* current() const;
    // Moves to the next (or previous) focusable control; false when none is.
    bool step(bool forward);
    // Runs the focused control's action; false when there is none.
    bool activate() const;
    void focus(Control* control) { focused_ = control; }
    void clear() { focused_ = nullptr; }

private:
    std::vector<Control*> order_;
    Control* focused_ = nullptr;
};

}  // namespace arvenhold::skin
