#include "skin/FocusChain.h"

#include <algorithm>

namespace arvenhold::skin {

Control* FocusChain::current() const {
    if (!focused_) return nullptr;
    if (focused_->focusable()) return focused_;
    const auto samePlace = std::find_if(order_.begin(), order_.end(), [this](const Control* control) {
        return control->focusable() && control->rect() == focused_->rect();
    });
    return samePlace == order_.end() ? nullptr : *samePlace;
}

bool FocusChain::step(bool forward) {
    const int count = static_cast<int>(order_.size());
    if (count == 0) return false;
    Control* from = current();
    const auto at = std::find(order_.begin(), order_.end(), from);
    // Without a starting point in the order, the index begins just outside it, so the first step
    // tries the first control, or the last when going backwards.
    int index = at == order_.end() ? (forward ? -1 : count) : static_cast<int>(at - order_.begin());
    for (int tried = 0; tried < count; ++tried) {
        // Adding count keeps the remainder from going negative: with 3 controls, back from 0 gives
        // (0 - 1 + 3) % 3 = 2. The starting control is tried last, so a lone focusable control
        // keeps the focus.
        index = (index + (forward ? 1 : -1) + count) % count;
        if (order_[index]->focusable()) {
            focused_ = order_[index];
            return true;
        }
    }
    return false;
}

bool FocusChain::activate() const {
    Control* control = current();
    if (!control) return false;
    control->access()->activate();
    return true;
}

}  // namespace arvenhold::skin
