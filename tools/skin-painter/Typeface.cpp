/*
 * Chooses one font family for the skin's lettering and supplies the font and shadow drawing used
 * with it.
 */
#include "Typeface.h"

#include <QFontDatabase>
#include <QStringList>

namespace skin {

QString captionFamily() {
    // Runs once, on the first call, and later calls reuse the answer. Qt's font database needs the
    // GUI application object to exist by then.
    static const QString chosen = [] {
        const QStringList installed = QFontDatabase::families();
        // Listed by preference; the first installed family wins.
        for (const QString& family : {QStringLiteral("Arial Unicode MS"), QStringLiteral("Arial"),
                                      QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")}) {
            if (installed.contains(family)) return family;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return chosen;
}

QFont captionFont(int pixelSize, QFont::Weight weight, qreal letterSpacing) {
    QFont font(captionFamily());
    // Pixels rather than points keep the lettering the same size whatever the screen's resolution.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

void drawShadowedText(QPainter& painter, const QRectF& box, int alignment, const QString& text, const QColor& colour,
                      const QColor& shadow) {
    // The shadow goes first so that the letters cover it, leaving just its lower edge visible.
    painter.setPen(shadow);
    painter.drawText(box.translated(0, 1), alignment, text);
    painter.setPen(colour);
    painter.drawText(box, alignment, text);
}

}  // namespace skin
