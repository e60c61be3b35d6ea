/*
 * Paints a landscape from back to front, each layer partly hiding the one before: sky, stars,
 * moon, clouds and birds, then four ridges with mist between them, and last the darkened edges and
 * grain. A ridge is a list of heights, one per pixel column, which the same helpers fill, light
 * along the top and plant with trees. Randomness comes from generators with fixed seeds, one per
 * painter, so changing the draws in one layer leaves the others as they were. Heights mostly scale
 * with the picture, but the moon, birds, castle column and lake sides are fixed pixels.
 */
#include "DuskScene.h"

#include "Canvas.h"
#include "CastleSilhouette.h"
#include "Random.h"
#include "RidgeNoise.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <numbers>
#include <vector>

namespace skin {

namespace {

// The closed shape under a skyline given as one height per pixel column.
QPainterPath shapeUnder(const std::vector<double>& skyline, double bottom) {
    QPainterPath shape;
    shape.moveTo(0, bottom);
    // Rows grow downwards, so a smaller value is a higher peak; the outline runs along the skyline
    // and back along the bottom.
    for (std::size_t x = 0; x < skyline.size(); ++x) shape.lineTo(static_cast<double>(x), skyline[x]);
    shape.lineTo(static_cast<double>(skyline.size()), bottom);
    shape.closeSubpath();
    return shape;
}

// One skyline height per pixel column: `base` minus `amplitude` times the noise,
// with sharp crests for mountains or rounded ones for hills.
std::vector<double> skylineOf(int width, double base, double amplitude, double scale, std::uint64_t seed,
                              bool sharpCrests) {
    const RidgeNoise noise(seed, 5);
    // One point more than the width, so the line reaches the right edge itself and not just the
    // last column.
    std::vector<double> skyline(static_cast<std::size_t>(width) + 1);
    for (std::size_t x = 0; x < skyline.size(); ++x) {
        // A larger scale stretches the noise sideways: at 150, the noise moves on by one unit in
        // 150 columns. With base 200 and amplitude 70, a noise value of 0.5 puts the ridge on row
        // 165.
        const double at = static_cast<double>(x) / scale;
        skyline[x] = base - amplitude * (sharpCrests ? noise.peaks(at) : noise.at(at));
    }
    return skyline;
}

std::vector<double> mountainLine(int width, double base, double amplitude, double scale, std::uint64_t seed) {
    return skylineOf(width, base, amplitude, scale, seed, true);
}

std::vector<double> hillLine(int width, double base, double amplitude, double scale, std::uint64_t seed) {
    return skylineOf(width, base, amplitude, scale, seed, false);
}

void paintSky(QPainter& painter, QSize size) {
    // The brightest stop sits at 0.74, low in the picture, so the glow shows behind the ridges.
    // The colours are opaque and fill the whole picture, which the later translucent layers rely
    // on.
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.00, QColor(10, 8, 26));
    sky.setColorAt(0.30, QColor(34, 18, 50));
    sky.setColorAt(0.52, QColor(92, 30, 52));
    sky.setColorAt(0.66, QColor(170, 62, 50));
    sky.setColorAt(0.74, QColor(214, 112, 64));
    sky.setColorAt(1.00, QColor(120, 50, 48));
    painter.fillRect(QRect(QPoint(0, 0), size), sky);
}

void paintStars(QPainter& painter, QSize size) {
    Random random(0x5747A25);
    painter.setPen(Qt::NoPen);
    for (int star = 0; star < 170; ++star) {
        const double x = random.between(0, size.width());
        const double height = random.unit();
        // Squaring crowds the stars towards the top: a draw of 0.5 lands at an eighth of the
        // picture's height, not a quarter. The lowest star is at half height.
        const double y = height * height * size.height() * 0.5;
        // Fades a star with its depth, down to nothing at half height, where the sky turns bright.
        const int alpha = static_cast<int>(random.between(40, 220) * (1 - y / (size.height() * 0.5)));
        const double radius = random.unit() < 0.08 ? 1.1 : 0.55;
        painter.setBrush(QColor(255, 240, 230, alpha));
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }
}

void paintMoon(QPainter& painter, QPointF centre, double radius) {
    QRadialGradient halo(centre, radius * 5);
    halo.setColorAt(0, QColor(255, 220, 190, 90));
    halo.setColorAt(0.3, QColor(255, 190, 160, 30));
    halo.setColorAt(1, QColor(255, 190, 160, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, radius * 5, radius * 5);

    // The bright spot lies up and left of the middle, which makes the flat disc look round.
    QRadialGradient disc(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    disc.setColorAt(0, QColor(255, 248, 232));
    disc.setColorAt(1, QColor(226, 200, 176));
    painter.setBrush(disc);
    painter.drawEllipse(centre, radius, radius);

    Random random(0x0D0C);
    for (int crater = 0; crater < 9; ++crater) {
        const double angle = random.between(0, 2 * std::numbers::pi);
        // Craters stay on the disc: at most 0.7 of the radius out plus 0.22 for their own size
        // gives 0.92.
        const double distance = random.between(0, radius * 0.7);
        const double size = random.between(radius * 0.08, radius * 0.22);
        painter.setBrush(QColor(170, 140, 130, 60));
        painter.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * distance, size, size);
    }
}

void paintCloudStreaks(QPainter& painter, QSize size) {
    Random random(0xC10D);
    painter.setPen(Qt::NoPen);
    for (int streak = 0; streak < 7; ++streak) {
        const QPointF centre(random.between(0, size.width()), random.between(50, 150));
        const double length = random.between(120, 260);
        QRadialGradient puff(centre, length / 2);
        puff.setColorAt(0, QColor(40, 18, 44, 120));
        puff.setColorAt(1, QColor(40, 18, 44, 0));
        painter.save();
        // Moving to the centre and back around the scale flattens the puff where it stands;
        // without that, the scale would also pull it towards the top. A streak 200 long becomes 10
        // to 20 pixels high, and its gradient flattens with it.
        painter.translate(centre);
        painter.scale(1, random.between(0.05, 0.1));
        painter.translate(-centre);
        painter.setBrush(puff);
        painter.drawEllipse(centre, length / 2, length / 2);
        painter.restore();
    }
}

void paintRange(QPainter& painter, const std::vector<double>& skyline, double bottom, const QColor& top,
                const QColor& foot) {
    // Finds the topmost point of the ridge, so the colour runs from the highest crest to the
    // bottom and not from the top of the picture. A raised crag therefore stretches the gradient
    // too.
    double highest = bottom;
    for (double y : skyline) highest = std::min(highest, y);
    QLinearGradient fill(0, highest, 0, bottom);
    fill.setColorAt(0, top);
    fill.setColorAt(1, foot);
    painter.fillPath(shapeUnder(skyline, bottom), fill);
}

void paintMist(QPainter& painter, QSize size, double centreY, double depth, int alpha, QColor tint) {
    QLinearGradient band(0, centreY - depth, 0, centreY + depth);
    // The tint is a private copy, reused for the three stops with only its alpha changed, so the
    // band fades out above and below in the same hue. A depth of 24 gives a band 48 rows high.
    tint.setAlpha(0);
    band.setColorAt(0, tint);
    tint.setAlpha(alpha);
    band.setColorAt(0.5, tint);
    tint.setAlpha(0);
    band.setColorAt(1, tint);
    painter.fillRect(QRectF(0, centreY - depth, size.width(), 2 * depth), band);
}

// Raises the middle range into a steep, jagged crag whose flat top carries the
// castle.
void raiseCrag(std::vector<double>& skyline, double centreX, double topY, double halfWidth) {
    const RidgeNoise jag(0xC7A6, 4);
    for (std::size_t x = 0; x < skyline.size(); ++x) {
        // Distance outside the flat top; zero or less means the column is on it. With centre 176
        // and half width 60, the top runs from column 116 to 236.
        const double away = std::abs(static_cast<double>(x) - centreX) - halfWidth;
        if (away <= 0) {
            // Taking the smaller row means the crag can only raise the ridge and never cuts into a
            // higher peak.
            skyline[x] = std::min(skyline[x], topY);
            continue;
        }
        // The roughness grows from 0 to 10 over the first 12 columns, so the slope joins the flat
        // top without a step.
        const double roughness = std::min(away / 12.0, 1.0) * 10.0;
        // The power makes the sides steeper the further out they go: 25 columns away the rock has
        // dropped 50 rows, 100 columns away 400, before roughness.
        const double crag = topY + 0.4 * std::pow(away, 1.5) + roughness * jag.peaks(x / 9.0);
        skyline[x] = std::min(skyline[x], crag);
    }
}

// Cracks and a moonlit right flank on the crag, so it reads as rock.
void paintCragRock(QPainter& painter, const std::vector<double>& skyline, double centreX, double topY, double bottom) {
    painter.save();
    // The shading is a plain rectangle and the cracks wander, so the clip is what keeps both
    // inside the rock. The restore at the end lifts it again.
    painter.setClipPath(shapeUnder(skyline, bottom));
    QLinearGradient flank(centreX - 40, 0, centreX + 110, 0);
    flank.setColorAt(0, QColor(0, 0, 0, 60));
    flank.setColorAt(0.55, QColor(0, 0, 0, 0));
    flank.setColorAt(0.8, QColor(200, 110, 120, 38));
    flank.setColorAt(1, QColor(200, 110, 120, 0));
    painter.fillRect(QRectF(centreX - 160, topY, 320, bottom - topY), flank);

    Random random(0xC4AC);
    for (int crack = 0; crack < 26; ++crack) {
        QPointF at(centreX + random.between(-110, 110), topY + random.between(8, 110));
        QPainterPath line;
        line.moveTo(at);
        for (int step = 0; step < 4; ++step) {
            // Each step goes down by at least 3, so a crack runs downwards and ends 12 to 32 rows
            // below its start.
            at += QPointF(random.between(-4, 4), random.between(3, 8));
            line.lineTo(at);
        }
        painter.setPen(QPen(QColor(14, 6, 12, static_cast<int>(random.between(60, 140))), 1));
        painter.drawPath(line);
    }
    painter.restore();
}

// A still lake in the valley: a band of darkened sky with the moon's broken
// reflection running down it in short glinting strokes.
void paintLake(QPainter& painter, const QRectF& water, double moonX) {
    QLinearGradient depth(water.topLeft(), water.bottomLeft());
    depth.setColorAt(0, QColor(150, 70, 62));
    depth.setColorAt(1, QColor(40, 18, 34));
    QPainterPath shore;
    // Corners of half the height give the lake round ends.
    shore.addRoundedRect(water, water.height() / 2, water.height() / 2);
    painter.fillPath(shore, depth);

    Random random(0x1A4E);
    painter.save();
    painter.setClipPath(shore);
    painter.fillRect(QRectF(water.left(), water.top(), water.width(), 1), QColor(255, 210, 180, 50));
    // Strokes start below the bright shoreline, and the random step is positive, so the loop ends
    // at the far shore.
    for (double y = water.top() + 1.5; y < water.bottom(); y += random.between(1.5, 3.5)) {
        const double fade = 1 - (y - water.top()) / water.height();
        // Strokes narrow and dim towards the viewer: the half width is at most 12.6 near the top
        // and 3.6 near the bottom, while alpha falls from about 150 to 40.
        const double half = random.between(1.5, 9) * (0.4 + fade);
        const double x = moonX + random.between(-6, 6);
        QLinearGradient glint(x - half, 0, x + half, 0);
        const QColor light(255, 226, 196, static_cast<int>(40 + 110 * fade));
        glint.setColorAt(0, QColor(255, 226, 196, 0));
        glint.setColorAt(0.5, light);
        glint.setColorAt(1, QColor(255, 226, 196, 0));
        painter.fillRect(QRectF(x - half, y, 2 * half, 1), glint);
    }
    painter.restore();
}

// A thin lighter line along a skyline, where the moonlight catches the ridge.
void paintRimLight(QPainter& painter, const std::vector<double>& skyline, const QColor& light) {
    QPainterPath ridge;
    // Reads the first height directly, so the skyline must not be empty.
    ridge.moveTo(0, skyline.front());
    for (std::size_t x = 1; x < skyline.size(); ++x) ridge.lineTo(static_cast<double>(x), skyline[x]);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(light, 1.0));
    // Half a pixel down puts the one-pixel stroke just inside the ridge instead of straddling its
    // edge.
    painter.drawPath(ridge.translated(0, 0.5));
    painter.restore();
}

// One fir: a thin trunk under five tiers of drooping branches.
void addFir(QPainterPath& forest, double x, double foot, double height, double width) {
    // The trunk reaches 3 pixels below the foot, so no gap shows where the ground slopes.
    forest.addRect(QRectF(x - 0.7, foot - height * 0.25, 1.4, height * 0.25 + 3));
    constexpr int tiers = 5;
    for (int tier = 0; tier < tiers; ++tier) {
        // Tiers overlap, since each starts 0.15 of the height below the last but is at least 0.22
        // high. For a fir 100 high the tops lie 100, 85, 70, 55 and 40 above the foot, and the
        // lowest tier ends 2 above it.
        const double top = foot - height + tier * height * 0.15;
        const double bottom = top + height * (0.22 + tier * 0.04);
        // Half the tier's width, growing from 0.4 of the full width at the top tier to all of it
        // at the lowest.
        const double spread = width * (0.25 + 0.75 * (tier + 1) / tiers) / 2;
        QPainterPath bough;
        bough.moveTo(x, top);
        bough.quadTo(x + spread * 0.4, bottom - height * 0.08, x + spread, bottom);
        bough.quadTo(x, bottom - height * 0.06, x - spread, bottom);
        bough.quadTo(x - spread * 0.4, bottom - height * 0.08, x, top);
        forest.addPath(bough);
    }
}

// Firs along a skyline, growing taller towards both edges to frame the view.
void paintFirs(QPainter& painter, const std::vector<double>& skyline, QColor colour) {
    Random random(0x9146);
    QPainterPath forest;
    // Boughs and trunks overlap in one path; the default odd-even rule would cut holes where two
    // of them meet.
    forest.setFillRule(Qt::WindingFill);
    const double span = static_cast<double>(skyline.size()) - 1;
    // The span is one less than the number of heights, so the column lookup below stays in range.
    for (double x = random.between(0, 6); x < span; x += random.between(4, 13)) {
        // Runs from 0 in the middle to 1 at either edge. Cubing keeps the middle low: the height
        // factor is 1 there, about 1.28 halfway out and 3.2 at the edge.
        const double edge = std::abs(x / span - 0.5) * 2;
        const double height = random.between(12, 28) * (1 + 2.2 * edge * edge * edge);
        const double foot = skyline[static_cast<std::size_t>(x)] + 4;
        addFir(forest, x, foot, height, height * random.between(0.36, 0.46));
    }
    painter.fillPath(forest, colour);
}

void paintBirds(QPainter& painter) {
    painter.setPen(QPen(QColor(20, 10, 20, 200), 1.1, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Fixed positions to the left of the moon; they don't move with the picture's size.
    const QPointF birds[] = {{470, 112}, {486, 104}, {498, 118}};
    for (const QPointF& bird : birds) {
        QPainterPath wings;
        wings.moveTo(bird + QPointF(-5, -2));
        wings.quadTo(bird + QPointF(-2, -3), bird);
        wings.quadTo(bird + QPointF(2, -3), bird + QPointF(5, -2));
        painter.drawPath(wings);
    }
}

void paintVignette(QPainter& painter, QSize size) {
    const QPointF centre(size.width() / 2.0, size.height() * 0.45);
    QRadialGradient vignette(centre, size.width() * 0.62);
    vignette.setColorAt(0, QColor(0, 0, 0, 0));
    vignette.setColorAt(0.65, QColor(0, 0, 0, 20));
    vignette.setColorAt(1, QColor(0, 0, 0, 150));
    painter.save();
    painter.translate(centre);
    // Squeezes the round gradient into an ellipse that suits the picture: 0.62 of the width across
    // and 0.62 x 1.6, or about 0.99, of the height down.
    painter.scale(1, static_cast<double>(size.height()) / size.width() * 1.6);
    painter.translate(-centre);
    // The rectangle is far larger than the picture because the scale shrinks it in a wide one, and
    // the corners must still be covered.
    painter.fillRect(QRectF(-size.width(), -size.height(), size.width() * 3, size.height() * 3), vignette);
    painter.restore();

    QLinearGradient foot(0, size.height() - 40, 0, size.height());
    foot.setColorAt(0, QColor(6, 3, 5, 0));
    foot.setColorAt(1, QColor(6, 3, 5, 220));
    painter.fillRect(QRectF(0, size.height() - 40, size.width(), 40), foot);
}

}  // namespace

QImage duskScene(QSize size) {
    // A new image holds undefined pixels; the sky must come first because it is what fills them.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    smoothen(painter);
    const double h = size.height();
    const int w = size.width();

    paintSky(painter, size);
    paintStars(painter, size);
    paintMoon(painter, {548, 84}, 24);
    paintCloudStreaks(painter, size);
    paintBirds(painter);

    const std::vector<double> distant = mountainLine(w, h * 0.55, 70, 150, 0xD15);
    paintRange(painter, distant, h, QColor(96, 52, 84), QColor(176, 86, 78));
    paintRimLight(painter, distant, QColor(255, 200, 190, 60));
    paintMist(painter, size, h * 0.62, 24, 90, QColor(220, 130, 100));

    const std::vector<double> far = mountainLine(w, h * 0.66, 46, 80, 0xFA4);
    paintRange(painter, far, h, QColor(64, 32, 58), QColor(130, 60, 64));
    paintRimLight(painter, far, QColor(255, 180, 170, 50));
    paintMist(painter, size, h * 0.72, 24, 110, QColor(200, 110, 96));

    // The lake goes in before the middle ridge, so nearer ground can cover its shore. Its last
    // argument is the moon's column and must change along with the moon, or the reflection drifts
    // away from it.
    paintLake(painter, QRectF(380, h * 0.745, 340, h * 0.09), 548);

    std::vector<double> middle = mountainLine(w, h * 0.79, 36, 60, 0x31D);
    const double castleX = 176, castleBase = h * 0.44;
    // The crag has to be raised before the ridge is filled and lit, as those steps read the
    // changed heights. Its flat top uses the same column and row as the castle, which therefore
    // stands on it.
    raiseCrag(middle, castleX, castleBase, 60);
    paintRange(painter, middle, h, QColor(34, 16, 30), QColor(58, 28, 38));
    paintCragRock(painter, middle, castleX, castleBase, h);
    paintRimLight(painter, middle, QColor(230, 120, 110, 70));
    paintCastle(painter, castleX, castleBase);
    paintMist(painter, size, h * 0.83, 20, 120, QColor(160, 86, 96));

    const std::vector<double> front = hillLine(w, h * 0.91, 16, 60, 0xF20);
    paintRange(painter, front, h, QColor(14, 8, 12), QColor(8, 4, 7));
    paintFirs(painter, front, QColor(12, 7, 11));
    paintMist(painter, size, h * 0.97, 14, 60, QColor(140, 70, 80));

    paintVignette(painter, size);
    // The grain is worked into the image itself, so painting is finished first.
    painter.end();
    addGrain(image, image.rect(), 5, 0x6A1A);
    return image;
}

}  // namespace skin
