#pragma once

#include "skin/Control.h"

#include <QColor>
#include <QFont>

namespace arvenhold::skin {

// One line of text centred horizontally and vertically in the control's
// rectangle. Text wider than the rectangle is elided (at the end unless the
// label says otherwise) and the whole text becomes the tool tip, so no text
// is ever cut. Labels never take pointer events.
class LabelControl : public Control {
public:
    LabelControl(QString name, QRectF rect, QString text, QFont font, QColor colour, bool visible);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    const QFont& font() const { return font_; }
    const QColor& colour() const { return colour_; }

    // Where an ellipsis replaces what does not fit: Qt::ElideRight for names,
    // Qt::ElideMiddle for texts that end in a file name, Qt::ElideLeft for
    // paths, whose end tells folders apart.
    void setElideMode(Qt::TextElideMode mode);
    // The text as painted: the whole text when it fits, else elided.
    QString shownText() const;
    // The whole text when it does not fit, else empty.
    QString toolTip() const override;

    void paint(QPainter& painter) const override;

protected:
    void paintAligned(QPainter& painter, Qt::Alignment alignment) const;

private:
    QString text_;
    QFont font_;
    QColor colour_;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};

}  // namespace arvenhold::skin
