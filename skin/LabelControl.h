#pragma once

#include "skin/Control.h"

#include <QColor>
#include <QFont>

namespace arvenhold::skin {

// Text centred horizontally and vertically in the control's rectangle, words
// wrapped at its width. Labels never take pointer events.
class LabelControl : public Control {
public:
    LabelControl(QString name, QRectF rect, QString text, QFont font, QColor colour, bool visible);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    const QFont& font() const { return font_; }
    const QColor& colour() const { return colour_; }

    void paint(QPainter& painter) const override;

private:
    QString text_;
    QFont font_;
    QColor colour_;
};

}  // namespace arvenhold::skin
