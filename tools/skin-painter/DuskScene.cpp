#include "DuskScene.h"

#include "Canvas.h"
#include "Random.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <vector>

namespace skin {

namespace {

// Smooth one-dimensional value noise: seeded lattice values joined by cosine
// interpolation, summed over a few octaves. Returns roughly -1 .. 1.
class RidgeNoise {
public:
    RidgeNoise(std::uint64_t seed, int octaves) : octaves_(octaves)
    {
        Random random(seed);
        lattice_.resize(512);
        for (double& value : lattice_)
            value = random.between(-1, 1);
    }

    double at(double x) const
    {
        double sum = 0, amplitude = 1, frequency = 1, total = 0;
        for (int octave = 0; octave < octaves_; ++octave) {
            sum += amplitude * smooth(x * frequency + octave * 37.0);
            total += amplitude;
            amplitude *= 0.5;
            frequency *= 2.1;
        }
        return sum / total;
    }

private:
    double smooth(double x) const
    {
        const double cell = std::floor(x);
        const double t = (1 - std::cos((x - cell) * M_PI)) / 2;
        const auto index = static_cast<std::size_t>(static_cast<long>(cell) & 511);
        return lattice_[index] * (1 - t) + lattice_[(index + 1) & 511] * t;
    }

    int octaves_;
    std::vector<double> lattice_;
};

// The closed shape under a skyline given as one height per pixel column.
QPainterPath shapeUnder(const std::vector<double>& skyline, double bottom)
{
    QPainterPath shape;
    shape.moveTo(0, bottom);
    for (std::size_t x = 0; x < skyline.size(); ++x)
        shape.lineTo(static_cast<double>(x), skyline[x]);
    shape.lineTo(static_cast<double>(skyline.size()), bottom);
    shape.closeSubpath();
    return shape;
}

std::vector<double> ridgeLine(int width, double base, double amplitude, double scale,
                              std::uint64_t seed)
{
    const RidgeNoise noise(seed, 5);
    std::vector<double> skyline(static_cast<std::size_t>(width) + 1);
    for (std::size_t x = 0; x < skyline.size(); ++x)
        skyline[x] = base - amplitude * noise.at(static_cast<double>(x) / scale);
    return skyline;
}

void paintSky(QPainter& painter, QSize size)
{
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.00, QColor(10, 8, 26));
    sky.setColorAt(0.30, QColor(34, 18, 50));
    sky.setColorAt(0.52, QColor(92, 30, 52));
    sky.setColorAt(0.66, QColor(170, 62, 50));
    sky.setColorAt(0.74, QColor(214, 112, 64));
    sky.setColorAt(1.00, QColor(120, 50, 48));
    painter.fillRect(QRect(QPoint(0, 0), size), sky);
}

void paintStars(QPainter& painter, QSize size)
{
    Random random(0x5747A25);
    painter.setPen(Qt::NoPen);
    for (int star = 0; star < 170; ++star) {
        const double x = random.between(0, size.width());
        const double height = random.unit();
        const double y = height * height * size.height() * 0.5;
        const int alpha = static_cast<int>(random.between(40, 220) * (1 - y / (size.height() * 0.5)));
        const double radius = random.unit() < 0.08 ? 1.1 : 0.55;
        painter.setBrush(QColor(255, 240, 230, alpha));
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }
}

void paintMoon(QPainter& painter, QPointF centre, double radius)
{
    QRadialGradient halo(centre, radius * 5);
    halo.setColorAt(0, QColor(255, 220, 190, 90));
    halo.setColorAt(0.3, QColor(255, 190, 160, 30));
    halo.setColorAt(1, QColor(255, 190, 160, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, radius * 5, radius * 5);

    QRadialGradient disc(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    disc.setColorAt(0, QColor(255, 248, 232));
    disc.setColorAt(1, QColor(226, 200, 176));
    painter.setBrush(disc);
    painter.drawEllipse(centre, radius, radius);

    Random random(0x0D0C);
    for (int crater = 0; crater < 9; ++crater) {
        const double angle = random.between(0, 2 * M_PI);
        const double distance = random.between(0, radius * 0.7);
        const double size = random.between(radius * 0.08, radius * 0.22);
        painter.setBrush(QColor(170, 140, 130, 60));
        painter.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * distance, size, size);
    }
}

void paintCloudStreaks(QPainter& painter, QSize size)
{
    Random random(0xC10D);
    painter.setPen(Qt::NoPen);
    for (int streak = 0; streak < 7; ++streak) {
        const QPointF centre(random.between(0, size.width()), random.between(50, 150));
        const double length = random.between(120, 260);
        QRadialGradient puff(centre, length / 2);
        puff.setColorAt(0, QColor(40, 18, 44, 120));
        puff.setColorAt(1, QColor(40, 18, 44, 0));
        painter.save();
        painter.translate(centre);
        painter.scale(1, random.between(0.05, 0.1));
        painter.translate(-centre);
        painter.setBrush(puff);
        painter.drawEllipse(centre, length / 2, length / 2);
        painter.restore();
    }
}

void paintRange(QPainter& painter, const std::vector<double>& skyline, double bottom,
                const QColor& top, const QColor& foot)
{
    double highest = bottom;
    for (double y : skyline)
        highest = std::min(highest, y);
    QLinearGradient fill(0, highest, 0, bottom);
    fill.setColorAt(0, top);
    fill.setColorAt(1, foot);
    painter.fillPath(shapeUnder(skyline, bottom), fill);
}

void paintMist(QPainter& painter, QSize size, double centreY, double depth, int alpha, QColor tint)
{
    QLinearGradient band(0, centreY - depth, 0, centreY + depth);
    tint.setAlpha(0);
    band.setColorAt(0, tint);
    tint.setAlpha(alpha);
    band.setColorAt(0.5, tint);
    tint.setAlpha(0);
    band.setColorAt(1, tint);
    painter.fillRect(QRectF(0, centreY - depth, size.width(), 2 * depth), band);
}

// Raises the middle range into a flat-topped crag for the castle to stand on.
void raiseCrag(std::vector<double>& skyline, double centreX, double topY, double halfWidth)
{
    for (std::size_t x = 0; x < skyline.size(); ++x) {
        const double away = std::abs(static_cast<double>(x) - centreX) - halfWidth;
        const double crag = topY + (away > 0 ? std::pow(away, 1.25) * 0.9 : 0);
        skyline[x] = std::min(skyline[x], crag);
    }
}

QPainterPath tower(double centreX, double baseY, double width, double height, double roof)
{
    QPainterPath shape;
    shape.addRect(QRectF(centreX - width / 2, baseY - height, width, height));
    QPainterPath cone;
    cone.moveTo(centreX - width / 2 - 2, baseY - height);
    cone.lineTo(centreX, baseY - height - roof);
    cone.lineTo(centreX + width / 2 + 2, baseY - height);
    cone.closeSubpath();
    return shape.united(cone);
}

QPainterPath battlement(double left, double right, double topY, double merlon)
{
    QPainterPath teeth;
    for (double x = left; x + merlon <= right; x += 2 * merlon)
        teeth.addRect(QRectF(x, topY - merlon, merlon, merlon + 0.5));
    return teeth;
}

QPainterPath castleOutline(double cx, double baseY)
{
    QPainterPath castle;
    castle.addRect(QRectF(cx - 58, baseY - 22, 116, 24));
    castle = castle.united(battlement(cx - 58, cx + 58, baseY - 22, 4));
    QPainterPath keep;
    keep.addRect(QRectF(cx - 16, baseY - 60, 32, 62));
    castle = castle.united(keep).united(battlement(cx - 16, cx + 16, baseY - 60, 4));
    castle = castle.united(tower(cx - 60, baseY + 2, 15, 46, 20));
    castle = castle.united(tower(cx + 60, baseY + 2, 15, 40, 18));
    castle = castle.united(tower(cx + 27, baseY + 2, 10, 80, 26));
    castle = castle.united(tower(cx - 30, baseY + 2, 9, 52, 16));
    return castle;
}

void paintBanner(QPainter& painter, QPointF tip)
{
    painter.setPen(QPen(QColor(14, 8, 14), 1));
    painter.drawLine(tip, tip - QPointF(0, 9));
    QPainterPath pennant;
    pennant.moveTo(tip - QPointF(0, 9));
    pennant.lineTo(tip + QPointF(9, -7));
    pennant.lineTo(tip - QPointF(0, 5));
    pennant.closeSubpath();
    painter.fillPath(pennant, QColor(150, 20, 26));
}

void paintCastle(QPainter& painter, double cx, double baseY)
{
    painter.fillPath(castleOutline(cx, baseY), QColor(14, 8, 14));
    paintBanner(painter, {cx + 27, baseY - 104});
    paintBanner(painter, {cx - 60, baseY - 64});

    const QColor lamp(255, 186, 96);
    const QPointF windows[] = {{cx - 6, baseY - 48}, {cx + 4, baseY - 48}, {cx - 2, baseY - 34},
                               {cx + 27, baseY - 62}, {cx - 60, baseY - 30}, {cx + 60, baseY - 26},
                               {cx - 40, baseY - 12}, {cx + 40, baseY - 12}, {cx - 30, baseY - 40}};
    painter.setPen(Qt::NoPen);
    for (const QPointF& window : windows) {
        QRadialGradient glow(window, 5);
        glow.setColorAt(0, QColor(255, 150, 70, 90));
        glow.setColorAt(1, QColor(255, 150, 70, 0));
        painter.setBrush(glow);
        painter.drawEllipse(window, 5, 5);
        painter.fillRect(QRectF(window.x() - 0.8, window.y() - 1.5, 1.6, 3), lamp);
    }
}

void paintPines(QPainter& painter, const std::vector<double>& skyline, QColor colour)
{
    Random random(0x9146);
    QPainterPath forest;
    for (double x = random.between(0, 8); x < static_cast<double>(skyline.size()) - 1;
         x += random.between(5, 15)) {
        const double foot = skyline[static_cast<std::size_t>(x)] + 3;
        const double height = random.between(10, 30);
        const double width = height * random.between(0.32, 0.42);
        for (int tier = 0; tier < 3; ++tier) {
            const double top = foot - height + tier * height * 0.22;
            const double bottom = foot - height * (0.45 - tier * 0.22);
            const double spread = width * (0.55 + tier * 0.25);
            forest.addPolygon(QPolygonF({{x, top}, {x + spread, bottom}, {x - spread, bottom}}));
        }
        forest.addRect(QRectF(x - 0.8, foot - height * 0.3, 1.6, height * 0.3 + 2));
    }
    painter.fillPath(forest, colour);
}

void paintBirds(QPainter& painter)
{
    painter.setPen(QPen(QColor(20, 10, 20, 200), 1.1, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QPointF birds[] = {{470, 112}, {486, 104}, {498, 118}};
    for (const QPointF& bird : birds) {
        QPainterPath wings;
        wings.moveTo(bird + QPointF(-5, -2));
        wings.quadTo(bird + QPointF(-2, -3), bird);
        wings.quadTo(bird + QPointF(2, -3), bird + QPointF(5, -2));
        painter.drawPath(wings);
    }
}

void paintVignette(QPainter& painter, QSize size)
{
    const QPointF centre(size.width() / 2.0, size.height() * 0.45);
    QRadialGradient vignette(centre, size.width() * 0.62);
    vignette.setColorAt(0, QColor(0, 0, 0, 0));
    vignette.setColorAt(0.65, QColor(0, 0, 0, 20));
    vignette.setColorAt(1, QColor(0, 0, 0, 150));
    painter.save();
    painter.translate(centre);
    painter.scale(1, static_cast<double>(size.height()) / size.width() * 1.6);
    painter.translate(-centre);
    painter.fillRect(QRectF(-size.width(), -size.height(), size.width() * 3, size.height() * 3),
                     vignette);
    painter.restore();

    QLinearGradient foot(0, size.height() - 40, 0, size.height());
    foot.setColorAt(0, QColor(6, 3, 5, 0));
    foot.setColorAt(1, QColor(6, 3, 5, 220));
    painter.fillRect(QRectF(0, size.height() - 40, size.width(), 40), foot);
}

} // namespace

QImage duskScene(QSize size)
{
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

    paintRange(painter, ridgeLine(w, h * 0.60, 48, 90, 0xFA4), h, QColor(78, 40, 70),
               QColor(150, 70, 70));
    paintMist(painter, size, h * 0.68, 26, 110, QColor(210, 120, 100));

    std::vector<double> middle = ridgeLine(w, h * 0.74, 44, 70, 0x31D);
    const double castleX = 176, castleBase = h * 0.46;
    raiseCrag(middle, castleX, castleBase, 64);
    paintRange(painter, middle, h, QColor(40, 20, 36), QColor(70, 34, 44));
    paintCastle(painter, castleX, castleBase);
    paintMist(painter, size, h * 0.80, 22, 120, QColor(160, 90, 96));

    const std::vector<double> front = ridgeLine(w, h * 0.90, 16, 60, 0xF20);
    paintRange(painter, front, h, QColor(14, 8, 12), QColor(8, 4, 7));
    paintPines(painter, front, QColor(12, 7, 11));
    paintMist(painter, size, h * 0.97, 14, 60, QColor(140, 70, 80));

    paintVignette(painter, size);
    painter.end();
    addGrain(image, image.rect(), 5, 0x6A1A);
    return image;
}

} // namespace skin
