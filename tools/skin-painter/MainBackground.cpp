/*
 * Assembles the main window's background from bands stacked top to bottom: a top bar, the dusk
 * scene, a red rule and a panel. The bars are painted and grained first, then a second round of
 * painting lays the scene and everything that must stay crisp over them. The resting flags and
 * icons are part of this picture, so other pictures are needed only when a control changes its
 * look.
 */
#include "MainBackground.h"

#include "Canvas.h"
#include "DuskScene.h"
#include "Flags.h"
#include "Palette.h"
#include "ProgressBarPicture.h"
#include "skin/SkinGeometry.h"
#include "WindowIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace skin {

namespace {

namespace g = arvenhold::skin::geometry;

constexpr int width = g::windowSize.width();
constexpr int height = g::windowSize.height();

void paintTopBar(QPainter& painter) {
    QLinearGradient bar(0, 0, 0, g::topBarHeight);
    bar.setColorAt(0, QColor(30, 20, 24));
    bar.setColorAt(1, QColor(12, 8, 10));
    painter.fillRect(QRect(0, 0, width, g::topBarHeight), bar);
    // A dark last row with a lighter one above it gives the bar a raised lower edge.
    painter.fillRect(QRect(0, g::topBarHeight - 1, width, 1), QColor(4, 2, 3));
    painter.fillRect(QRect(0, g::topBarHeight - 2, width, 1), QColor(64, 40, 36));
}

void paintTopBarControls(QPainter& painter) {
    painter.drawImage(g::englishFlag.topLeft(), flagPicture(FlagNation::English, FlagLook::Resting));
    painter.drawImage(g::russianFlag.topLeft(), flagPicture(FlagNation::Russian, FlagLook::Resting));
    painter.drawImage(g::settingsIcon.topLeft(), settingsIcon(palette::iconRest));
    painter.drawImage(g::minimiseIcon.topLeft(), minimiseIcon(palette::iconRest));
    painter.drawImage(g::closeIcon.topLeft(), closeIcon(palette::iconRest));
}

void paintRedRule(QPainter& painter) {
    // The glow starts on the row below the rule and is gone after 8 rows, so it falls on the panel
    // and not on the scene.
    QLinearGradient glow(0, g::redRuleRow + 1, 0, g::redRuleRow + 9);
    glow.setColorAt(0, QColor(200, 30, 36, 70));
    glow.setColorAt(1, QColor(200, 30, 36, 0));
    painter.fillRect(QRect(0, g::redRuleRow + 1, width, 8), glow);

    QLinearGradient rule(0, 0, width, 0);
    rule.setColorAt(0, QColor(120, 16, 22));
    rule.setColorAt(0.5, QColor(214, 36, 40));
    rule.setColorAt(1, QColor(120, 16, 22));
    painter.fillRect(QRect(0, g::redRuleRow, width, 1), rule);
}

void paintBottomPanel(QPainter& painter) {
    // Takes the rows left under the rule: with the rule on row r of 450, that is 449 - r.
    const QRect panel(0, g::redRuleRow + 1, width, height - g::redRuleRow - 1);
    QLinearGradient shade(panel.topLeft(), panel.bottomLeft());
    shade.setColorAt(0, QColor(28, 18, 21));
    shade.setColorAt(1, QColor(10, 6, 8));
    painter.fillRect(panel, shade);
}

// A soft ember glow behind the start button, so it seems lit from beneath.
void paintStartGlow(QPainter& painter) {
    const QPointF centre = QRectF(g::startButton).center();
    QRadialGradient glow(centre, 90);
    glow.setColorAt(0, QColor(200, 40, 40, 70));
    glow.setColorAt(1, QColor(200, 40, 40, 0));
    painter.save();
    painter.translate(centre);
    // Flattens the glow around its own centre: 90 pixels to either side but only about 40 up and
    // down.
    painter.scale(1, 0.45);
    painter.translate(-centre);
    painter.fillRect(QRectF(centre.x() - 100, centre.y() - 100, 200, 200), glow);
    painter.restore();
}

void paintWindowEdge(QPainter& painter) {
    painter.setPen(QColor(60, 34, 38));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, width - 1, height - 1));
}

}  // namespace

QImage mainBackground() {
    QImage image(g::windowSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette::ink);
    QPainter painter(&image);
    smoothen(painter);
    paintTopBar(painter);
    paintBottomPanel(painter);
    // The painter closes so that grain can be added to the image, and opens again below, where its
    // hints have to be set afresh. The scene brings its own grain and is drawn afterwards, so it
    // isn't grained twice.
    painter.end();
    addGrain(image, QRect(0, 0, width, g::topBarHeight - 2), 4, 0x70B);
    addGrain(image, QRect(0, g::redRuleRow + 1, width, height), 4, 0xB0E);

    painter.begin(&image);
    smoothen(painter);
    // The scene ends on the row just above the rule.
    const int bandHeight = g::redRuleRow - g::newsBandTop;
    painter.drawImage(0, g::newsBandTop, duskScene({width, bandHeight}));
    paintRedRule(painter);
    paintStartGlow(painter);
    paintProgressTrack(painter, g::fileProgress);
    paintProgressTrack(painter, g::totalProgress);
    paintTopBarControls(painter);
    // Comes last, so the outline runs unbroken over the bands.
    paintWindowEdge(painter);
    return image;
}

}  // namespace skin
