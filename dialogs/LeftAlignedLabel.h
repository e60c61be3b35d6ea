#pragma once

#include "skin/LabelControl.h"

namespace arvenhold::dialogs {

// A one-line label whose text starts at the left edge of its rectangle and is
// centred vertically; text wider than the rectangle is elided as the label
// says (LabelControl).
class LeftAlignedLabel : public skin::LabelControl {
public:
    using skin::LabelControl::LabelControl;

    void paint(QPainter& painter) const override;
};

}  // namespace arvenhold::dialogs
