/*
 * Opens the error dialog over a pretended main window and checks its place, its accessible texts,
 * which clicks close the main window and how the OK button's looks fade. The form gets callbacks
 * that read or change fixture members, so a test steers it through those members and counts
 * closings in closes_. Pointer actions go straight to the dispatcher in scene coordinates, and
 * time moves only when a test sets the clock.
 */
#include "dialogs/ErrorForm.h"
#include "tests/dialogs/DialogFakes.h"
#include "tests/dialogs/OffscreenApplication.h"
#include "tests/dialogs/PointerActions.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include <memory>

namespace arvenhold::dialogs {
namespace {

// The first point lies on the OK button, the second on the background well away from it.
const QPointF okPoint(358, 263);
const QPointF backgroundPoint(20, 20);

class ErrorFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        offscreenApplication();
        // The callbacks read the members when called, so a test can change language_ after the
        // form is built.
        form_ = std::make_unique<TForm3>([this] { return mainWindow_; }, [this] { ++closes_; },
                                         [this] { return language_; }, nullptr, &clock_);
        form_->show();
    }

    void press(QPointF point, Qt::MouseButton button = Qt::LeftButton) {
        testing::pressAt(form_->dispatcher(), point, button);
    }
    void release(QPointF point, Qt::MouseButton button = Qt::LeftButton) {
        testing::releaseAt(form_->dispatcher(), point, button);
    }
    // Takes an absolute time, not a step. The clock is set first, so the tick already sees the new
    // time.
    void advanceTo(double seconds) {
        clock_.now = seconds;
        form_->animator().tick();
    }
    float opacity(const char* image) const { return form_->scene().image(QString::fromLatin1(image)).opacity(); }

    QPoint mainWindow_{120, 80};
    std::int32_t language_ = 1;
    int closes_ = 0;
    testing::ManualClock clock_;
    std::unique_ptr<TForm3> form_;
};

TEST_F(ErrorFormTest, ShowsOverTheMainWindow) {
    EXPECT_EQ(form_->Left(), 120);
    EXPECT_EQ(form_->Top(), 80);
}

TEST_F(ErrorFormTest, IsAnAlertTitledInTheLanguageAndDescribedByItsMessage) {
    EXPECT_EQ(form_->windowTitle(), "Error");
    // The language changes while the dialog is hidden, so the title checked next belongs to a new
    // showing.
    form_->hide();
    language_ = 0;
    form_->show();
    EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("Ошибка"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
    EXPECT_EQ(window->role(), QAccessible::AlertMessage);
    EXPECT_EQ(window->text(QAccessible::Name), QString::fromUtf8("Ошибка"));
    // The message is still English here, although the title is now Russian.
    EXPECT_TRUE(window->text(QAccessible::Description).startsWith("Error while connecting to the server!"));
}

TEST_F(ErrorFormTest, OnlyAPrimaryPressAndReleaseOnOkClosesTheMainWindow) {
    // The release alone is on OK; a click needs its press there as well.
    press(backgroundPoint);
    release(okPoint);
    press(okPoint, Qt::RightButton);
    release(okPoint, Qt::RightButton);
    EXPECT_EQ(closes_, 0) << "a press on the veil or a right click";

    press(okPoint);
    release(okPoint);
    EXPECT_EQ(closes_, 1);
}

TEST_F(ErrorFormTest, PressOnOkReleasedElsewhereClosesNothing) {
    press(okPoint);
    release(backgroundPoint);
    EXPECT_EQ(closes_, 0);
}

TEST_F(ErrorFormTest, OkButtonLooksFadeOverThreeTenthsOfASecond) {
    form_->dispatcher().pointerMoved(okPoint);
    // Half of the 0.3 second fade has passed, so the opacity is 0.15 / 0.3 = 0.5.
    advanceTo(0.15);
    EXPECT_FLOAT_EQ(opacity("ApplyOnIMG"), 0.5f);

    // Pressed at 0.15: by 0.30 the hover look is complete while the press look, started later, is
    // at half.
    form_->dispatcher().buttonPressed(Qt::LeftButton, okPoint);
    advanceTo(0.30);
    EXPECT_FLOAT_EQ(opacity("ApplyOnIMG"), 1.0f);
    EXPECT_FLOAT_EQ(opacity("ApplyPressIMG"), 0.5f);

    form_->dispatcher().pointerMoved(backgroundPoint);  // leave: both looks fade out
    // 0.45 seconds after leaving, longer than a whole fade, so both looks are gone. The button was
    // never released, so nothing closes.
    advanceTo(0.75);
    EXPECT_FLOAT_EQ(opacity("ApplyOnIMG"), 0.0f);
    EXPECT_FLOAT_EQ(opacity("ApplyPressIMG"), 0.0f);
    EXPECT_FLOAT_EQ(opacity("ApplyButton"), 0.0f);
    EXPECT_EQ(closes_, 0);
}

}  // namespace
}  // namespace arvenhold::dialogs
