/*
 * Draws a single line of text, shortened to fit its rectangle. The shortened form is not stored
 * but worked out from the current text, font, mode and width, so none of these can leave it stale;
 * painting and the tool tip share it.
 */
#include "skin/LabelControl.h"

#include <QFontMetricsF>
#include <QPainter>

namespace arvenhold::skin {

LabelControl::LabelControl(QString name, QRectF rect, QString text, QFont font, QColor colour, bool visible)
    : Control(std::move(name), rect, false), text_(std::move(text)), font_(std::move(font)), colour_(colour) {
    Control::setVisible(visible);
}

void LabelControl::setText(const QString& text) {
    text_ = text;
    changed();
}

void LabelControl::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    changed();
}

QString LabelControl::shownText() const { return QFontMetricsF(font_).elidedText(text_, elideMode_, rect().width()); }

// Comparing with the painted form shows the tip exactly when something was left out.
QString LabelControl::toolTip() const { return shownText() == text_ ? QString() : text_; }

void LabelControl::paint(QPainter& painter) const { paintAligned(painter, Qt::AlignCenter); }

// Takes the alignment as a parameter so that a derived label can place its text differently and
// keep the same eliding.
void LabelControl::paintAligned(QPainter& painter, Qt::Alignment alignment) const {
    if (text_.isEmpty()) return;
    painter.save();
    painter.setFont(font_);
    painter.setPen(colour_);
    painter.drawText(rect(), alignment | Qt::TextSingleLine, shownText());
    painter.restore();
}

}  // namespace arvenhold::skin
