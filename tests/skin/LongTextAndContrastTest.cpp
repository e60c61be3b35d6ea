/*
 * Measures rendered pixels to check that long label texts stay inside their labels and that text
 * stands out from what lies behind it. The window tests build the full layout in a fresh scene,
 * change texts, visibility or bar width, and render it to an image. The button test works on the
 * skin pictures directly. Both contrast tests share the luminance and contrast helpers and require
 * a ratio of at least 4.5.
 */
#include "skin/MainWindowLayout.h"
#include "skin/SkinPictures.h"
#include "tests/skin/RenderScene.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace arvenhold::skin {
namespace {

using testing::render;

// Relative luminance and contrast ratio as the WCAG define them.
double luminance(QRgb colour) {
    // Turns a channel value of 0 to 255 into linear light. Values up to 10 (10 / 255 is about
    // 0.0392) take the straight segment, larger ones the power curve.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

// The order of the arguments does not matter, since the lighter colour always goes on top. White
// against black gives 1.05 / 0.05 = 21, the highest possible ratio; equal colours give 1.
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class MainWindowTextTest : public ::testing::Test {
protected:
    Scene scene{QSize(mainWindowWidth, mainWindowHeight)};
    void SetUp() override { buildMainWindowLayout(scene); }

    // Rows and columns where the label alone paints, with every other control hidden.
    QRect paintedBounds(const QString& name) {
        // The visibility is not restored afterwards. Another call sets it anew for every control,
        // but checks that need the whole window, such as the tool tips under the hit image, must
        // run before the first call.
        for (const auto& control : scene.controls()) control->setVisible(control->name() == name);
        const QImage canvas = render(scene);
        QRect bounds;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                // Counts on the rendered canvas being transparent wherever no control paints.
                // Uniting with the initially null rectangle simply yields the first pixel found.
                if (qAlpha(canvas.pixel(x, y)) > 0) bounds |= QRect(x, y, 1, 1);
            }
        }
        return bounds;
    }
};

TEST_F(MainWindowTextTest, LongTextsShowOnOneLineElidedWithTheWholeTextAsToolTip) {
    const QString status = "Download : system/textures/landscape/northern-province-high-detail-terrain-07.pak";
    const QString server = "Northern Marches Classic";
    scene.label("STATUS").setText(status);
    scene.label("SERVER_NAME_2").setText(server);

    const LabelControl& line = scene.label("STATUS");
    EXPECT_TRUE(line.shownText().startsWith("Download")) << line.shownText().toStdString();
    EXPECT_TRUE(line.shownText().endsWith("-07.pak")) << "a file name gives way in the middle";
    EXPECT_TRUE(line.shownText().contains(QChar(0x2026)));
    const LabelControl& name = scene.label("SERVER_NAME_2");
    EXPECT_TRUE(name.shownText().startsWith("Northern")) << name.shownText().toStdString();
    EXPECT_TRUE(name.shownText().endsWith(QChar(0x2026))) << "a name gives way at its end";

    EXPECT_EQ(scene.toolTipAt(QPointF(200, 400)), status);
    EXPECT_EQ(scene.toolTipAt(QPointF(180, 20)), server) << "also under the tab's hit image";
    EXPECT_TRUE(scene.toolTipAt(QPointF(60, 20)).isEmpty()) << "a name that fits has none";

    for (const char* label : {"STATUS", "SERVER_NAME_2"}) {
        SCOPED_TRACE(label);
        const QRect painted = paintedBounds(label);
        // Rounds outwards to whole pixels, so a label with fractional edges still contains the
        // pixels it partly covers.
        const QRect place = scene.label(label).rect().toAlignedRect();
        ASSERT_FALSE(painted.isEmpty());
        EXPECT_TRUE(place.contains(painted)) << "nothing drawn outside the label, so nothing is cut";
        // The extra pixel allows for a fractional font height and for rows that are only partly
        // covered.
        EXPECT_LE(painted.height(), QFontMetricsF(scene.label(label).font()).height() + 1) << "one line";
    }
}

// Every pixel the status text lies on, with the file bar full, empty and
// half way, contrasts at least 4.5 : 1 with the text's colour.
TEST_F(MainWindowTextTest, StatusTextContrastsWithEveryPixelBehindIt) {
    const LabelControl& status = scene.label("STATUS");
    // With the label hidden the canvas holds only the background. Otherwise the letters would be
    // compared with their own colour and give a ratio near 1.
    scene.control("STATUS").setVisible(false);
    const QRect place = status.rect().toAlignedRect();
    for (float width : {progressBarFullWidth, 0.0f, progressBarFullWidth / 2}) {
        scene.bar("FileProgress").setWidth(width);
        const QImage canvas = render(scene);
        // Above the largest possible ratio of 21, so the first pixel always replaces it and sets
        // the position.
        double worst = 100;
        QPoint where;
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
        // inclusive comparisons.
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x <= place.right(); ++x) {
                const double ratio = contrast(status.colour().rgb(), canvas.pixel(x, y));
                if (ratio < worst) worst = ratio, where = QPoint(x, y);
            }
        }
        EXPECT_GE(worst, 4.5) << "bar width " << width << ": worst at " << where.x() << ", " << where.y();
    }
}

// The words on the action buttons' plates, in every look a pointer gives
// them: the lettering (the picture's near-white pixels) against the plate
// behind it (the mean of the pixels among the letters, leaving out their
// anti-aliased rim).
TEST(ButtonLetteringTest, ContrastsWithThePlateBehindItInEveryLook) {
    for (const char* file : {"full_check_resting.png", "full_check_hover.png", "full_check_pressed.png",
                             "quick_check_resting.png", "quick_check_hover.png", "quick_check_pressed.png",
                             "cancel_hover.png", "cancel_pressed.png"}) {
        const QImage picture = skinPicture(file).convertToFormat(QImage::Format_ARGB32);
        const auto lettering = [&picture](int x, int y) {
            const QRgb p = picture.pixel(x, y);
            // Fully opaque with all three channels above 200: (201, 201, 201) counts as lettering,
            // (255, 255, 200) does not.
            return qAlpha(p) == 255 && std::min({qRed(p), qGreen(p), qBlue(p)}) > 200;
        };
        QRect letters;
        // Black has the lowest luminance, so any lettering pixel takes its place. The brightest
        // one stands for the text colour, because edge pixels blended with the plate can also pass
        // the threshold.
        QRgb brightest = qRgb(0, 0, 0);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (!lettering(x, y)) continue;
                letters |= QRect(x, y, 1, 1);
                if (luminance(picture.pixel(x, y)) > luminance(brightest)) brightest = picture.pixel(x, y);
            }
        }
        ASSERT_FALSE(letters.isEmpty()) << file;
        double red = 0, green = 0, blue = 0;
        int count = 0;
        for (int y = letters.top(); y <= letters.bottom(); ++y) {
            for (int x = letters.left(); x <= letters.right(); ++x) {
                // Leaves out a pixel if it or any of its eight neighbours is lettering; the offset
                // (0, 0) covers the pixel itself. The bounds check comes first so that pixel() is
                // never asked for a point outside the picture.
                bool rim = false;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint near(x + dx, y + dy);
                        rim = rim || (picture.rect().contains(near) && lettering(near.x(), near.y()));
                    }
                }
                if (rim) continue;
                const QRgb p = picture.pixel(x, y);
                red += qRed(p), green += qGreen(p), blue += qBlue(p), ++count;
            }
        }
        // Guards the divisions below. With no plate pixel left between the letters there would be
        // no mean to compare with.
        ASSERT_GT(count, 0) << file;
        const QRgb plate = qRgb(qRound(red / count), qRound(green / count), qRound(blue / count));
        EXPECT_GE(contrast(brightest, plate), 4.5) << file;
    }
}

}  // namespace
}  // namespace arvenhold::skin
