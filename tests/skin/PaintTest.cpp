/*
 * Renders small scenes onto a transparent canvas and checks single pixels, to show how bars,
 * images and labels paint themselves. The bar tests use a picture whose pixels all differ, so a
 * canvas pixel tells which part of the picture landed there. Unpainted places keep alpha 0, which
 * is how the tests find edges and count painted pixels.
 */
#include "skin/Scene.h"
#include "tests/skin/RenderScene.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace arvenhold::skin {
namespace {

// A 398 x 19 opaque picture whose every pixel is different, so a pixel
// shows where in the picture it came from.
QImage numberedPicture() {
    QImage picture(398, 19, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        // Red repeats after 256 columns, so green adds 100 from there on. Pixel (44, 9) has red 44
        // and green 9, pixel (300, 9) red 44 and green 109; rows end at 18, so the two ranges
        // never meet.
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba(x % 256, x / 256 * 100 + y, 7, 255));
    }
    return picture;
}

using testing::render;

int paintedPixels(const QImage& canvas) {
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        // Counts a pixel however faint it is, antialiased edges included.
        for (int x = 0; x < canvas.width(); ++x) count += qAlpha(canvas.pixel(x, y)) > 0;
    }
    return count;
}

class BarPaintTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, and the bar needs both the picture
    // and the scene.
    const QImage picture = numberedPicture();
    Scene scene{QSize(460, 30)};
    BarControl& bar = scene.add<BarControl>("BAR", QPointF(21, 5), 398.0f, 19.0f, picture);
};

TEST_F(BarPaintTest, FullBarShowsThePictureWithRoundedEnds) {
    const QImage canvas = render(scene);
    for (int x : {10, 200, 385}) EXPECT_EQ(canvas.pixel(21 + x, 5 + 9), picture.pixel(x, 9)) << "column " << x;
    EXPECT_EQ(canvas.pixel(21 + 200, 5), picture.pixel(200, 0)) << "outline painted with the picture too";
    // Below a quarter of full alpha. Antialiasing may leave a trace in the corner, so zero isn't
    // demanded.
    EXPECT_LT(qAlpha(canvas.pixel(21, 5)), 64) << "corner cut by the radius";
    EXPECT_LT(qAlpha(canvas.pixel(21 + 397, 5 + 18)), 64);
    // The bar covers x 21 to 418; these are the columns just outside it.
    EXPECT_EQ(qAlpha(canvas.pixel(20, 14)), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(21 + 398, 14)), 0);
}

TEST_F(BarPaintTest, ShorterBarShowsTheLeftPartOfThePictureTiledFromItsOwnCorner) {
    bar.setWidth(100.5f);
    bar.moveTo(QPointF(47, 5));
    const QImage canvas = render(scene);
    // The picture's origin moves with the bar: canvas x 97 shows column 50. Tiling from the
    // canvas's corner would show column 97.
    EXPECT_EQ(canvas.pixel(47 + 50, 14), picture.pixel(50, 9));
    EXPECT_EQ(canvas.pixel(47 + 80, 14), picture.pixel(80, 9));
    // The bar ends at 147.5, so column 147 may be partly covered; 149 is well clear of it.
    EXPECT_EQ(qAlpha(canvas.pixel(47 + 102, 14)), 0);
    EXPECT_EQ(bar.rect(), QRectF(47, 5, 100.5, 19));
}

TEST_F(BarPaintTest, ZeroWidthPaintsNothingAndTakesNoPointer) {
    bar.setWidth(0.0f);
    EXPECT_EQ(paintedPixels(render(scene)), 0);
    EXPECT_EQ(scene.receiverAt(QPointF(21, 10)), nullptr);
}

TEST(ImagePaintTest, DrawsThePictureUnscaledWithItsOpacityAndNothingWhenEmptyOrHidden) {
    QImage red(4, 3, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    Scene scene{QSize(20, 20)};
    ImageControl& image = scene.add<ImageControl>("RED", QRectF(5, 6, 10, 10), red, 0.5f, true);
    scene.add<ImageControl>("EMPTY", QRectF(0, 0, 20, 20), QImage(), 1.0f, true);

    QImage canvas = render(scene);
    EXPECT_EQ(paintedPixels(canvas), 12) << "4 x 3 picture, not stretched to 10 x 10";
    // Half of 255 is 127.5, which may round either way.
    EXPECT_NEAR(qAlpha(canvas.pixel(5, 6)), 128, 1);
    EXPECT_EQ(qRed(canvas.pixel(8, 8)), 255);

    image.setVisible(false);
    EXPECT_EQ(paintedPixels(render(scene)), 0);
}

TEST(LabelPaintTest, TextIsCentredInTheLabel) {
    Scene scene{QSize(200, 40)};
    scene.add<LabelControl>("NAME", QRectF(40, 10, 100, 20), "SERVER 1", QFont(), QColor(0xD8, 0xBF, 0xD8), true);
    const QImage canvas = render(scene);
    // The bounds start inside out, so the first painted pixel sets all four, and right stays -1 if
    // nothing was painted.
    int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(canvas.pixel(x, y)) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, 0) << "nothing painted";
    EXPECT_GE(left, 40);
    EXPECT_LT(right, 140);
    EXPECT_NEAR((left + right) / 2.0, 90, 2);
    // Looser than the horizontal check, because the glyphs needn't sit in the middle of the font's
    // line height.
    EXPECT_NEAR((top + bottom) / 2.0, 20, 3);
}

}  // namespace
}  // namespace arvenhold::skin
