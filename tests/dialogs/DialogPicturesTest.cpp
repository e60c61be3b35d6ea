/*
 * Builds both dialogs without showing them and walks their scenes, checking that each image
 * control has its picture, at the control's size and with an alpha channel. One helper serves both
 * cases, since it needs only the scene of an OverlayDialog.
 */
#include "core/LauncherState.h"
#include "dialogs/ErrorForm.h"
#include "dialogs/SettingsForm.h"
#include "tests/dialogs/DialogFakes.h"
#include "tests/dialogs/OffscreenApplication.h"

#include <gtest/gtest.h>

namespace arvenhold::dialogs {
namespace {

// Every image but the invisible hit area shows a compiled-in picture of
// exactly its control's size.
void expectPicturesFit(OverlayDialog& dialog) {
    int images = 0;
    for (const auto& control : dialog.scene().controls()) {
        auto* image = dynamic_cast<const skin::ImageControl*>(control.get());
        if (!image) continue;
        ++images;
        if (image->name() == "ApplyButton") {
            EXPECT_TRUE(image->picture().isNull());
            continue;
        }
        // Ends the helper at the first missing picture, since a null picture has no size worth
        // comparing.
        ASSERT_FALSE(image->picture().isNull()) << image->name().toStdString();
        EXPECT_EQ(QSizeF(image->picture().size()), image->rect().size()) << image->name().toStdString();
        EXPECT_TRUE(image->picture().hasAlphaChannel()) << image->name().toStdString();
    }
    // The count includes the hit area, so more than one means at least one real picture was
    // compared; a scene without images fails here.
    EXPECT_GT(images, 1);
}

TEST(DialogPicturesTest, SettingsDialogPicturesAreCompiledInAtTheirSizes) {
    offscreenApplication();
    core::LauncherState state;
    testing::FakeSettingsHost host;
    testing::FakeFolderBrowser browser;
    TForm2 form(state, host, nullptr, &browser);
    expectPicturesFit(form);
}

TEST(DialogPicturesTest, ErrorDialogPicturesAreCompiledInAtTheirSizes) {
    offscreenApplication();
    TForm3 form([] { return QPoint(); }, [] {}, [] { return 1; });
    expectPicturesFit(form);
}

}  // namespace
}  // namespace arvenhold::dialogs
