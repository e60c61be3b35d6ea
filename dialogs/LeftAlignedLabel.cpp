#include "dialogs/LeftAlignedLabel.h"

#include <QPainter>

namespace arvenhold::dialogs {

void LeftAlignedLabel::paint(QPainter& painter) const {
    painter.save();
    painter.setFont(font());
    painter.setPen(colour());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    painter.restore();
}

}  // namespace arvenhold::dialogs
