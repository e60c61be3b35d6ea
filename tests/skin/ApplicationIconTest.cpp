#include "skin/SkinPictures.h"

#include <gtest/gtest.h>

namespace arvenhold::skin {
namespace {

// The window icon is compiled in and scales to the sizes taskbars, Alt-Tab
// and title bars ask for: an opaque tile with transparent rounded corners.
TEST(ApplicationIconTest, IsDrawnByTheSkinAndScalesToTheSystemsSizes) {
    const QImage picture = skinPicture("application_icon.png");
    ASSERT_EQ(picture.size(), QSize(256, 256));
    EXPECT_EQ(qAlpha(picture.pixel(128, 128)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0);
    const QIcon icon = applicationIcon();
    for (int side : {16, 32, 48, 128}) {
        const QImage scaled = icon.pixmap(side, side).toImage();
        EXPECT_EQ(scaled.size(), QSize(side, side));
        EXPECT_EQ(qAlpha(scaled.pixel(side / 2, side / 2)), 255) << side;
    }
    // All sizes together must fit one X11 property request (65535 words).
    qint64 words = 0;
    for (QSize size : icon.availableSizes()) words += 2 + qint64(size.width()) * size.height();
    EXPECT_LT(words, 65535);
}

}  // namespace
}  // namespace arvenhold::skin
