#include "skin/LabelControl.h"

#include <QPainter>

namespace arvenhold::skin {

LabelControl::LabelControl(QString name, QRectF rect, QString text, QFont font, QColor colour, bool visible)
    : Control(std::move(name), rect, false), text_(std::move(text)), font_(std::move(font)), colour_(colour)
{
    Control::setVisible(visible);
}

void LabelControl::setText(const QString& text)
{
    text_ = text;
    changed();
}

void LabelControl::paint(QPainter& painter) const
{
    if (text_.isEmpty()) return;
    painter.save();
    painter.setFont(font_);
    painter.setPen(colour_);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text_);
    painter.restore();
}

}  // namespace arvenhold::skin
