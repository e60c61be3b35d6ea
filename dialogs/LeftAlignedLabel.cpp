/*
 * Draws the label's text left-aligned and vertically centred through the inherited painting.
 */
#include "dialogs/LeftAlignedLabel.h"

namespace arvenhold::dialogs {

void LeftAlignedLabel::paint(QPainter& painter) const { paintAligned(painter, Qt::AlignLeft | Qt::AlignVCenter); }

}  // namespace arvenhold::dialogs
