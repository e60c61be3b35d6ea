/*
 * Checks the main window's static layout without a skin, clock or pointer events. Each test gets a
 * fresh scene filled by buildMainWindowLayout and compares it with a table of expected controls,
 * or asks which control receives the mouse at a point. Position in the table is paint order, and
 * later controls lie on top, so the same order decides both what is seen and what is hit. The last
 * test switches between the busy and idle looks and uses the table again as the idle state to
 * return to.
 */
#include "skin/MainWindowLayout.h"

#include "skin/MainWindowLooks.h"

#include <gtest/gtest.h>

namespace arvenhold::skin {
namespace {

// The enumerators are unscoped, so a local variable named image, as in the picture test below,
// hides the enumerator of that name.
enum Kind { area, image, bar, label };

// One expected control. Its index in the table must equal its index in the scene, so a new control
// needs its row at the same position.
struct Row {
    const char* name;
    Kind kind;
    QRectF rect;
    // Rows of other kinds carry a 1 here that is not compared.
    float opacity;  // images only
    bool visible;
};

// Every control at load, in paint order.
const Row layoutAtLoad[] = {
    {"Layout1", area, {0, 0, 655, 420}, 1, true},
    {"MAIN_FORM", image, {0, 0, 700, 450}, 1, true},
    {"START_BLOCK", image, {547, 390, 135, 49}, 1, false},
    {"START_ON", image, {547, 390, 135, 49}, 0, true},
    {"START_PRESS", image, {547, 390, 135, 49}, 0, true},
    {"START_GAME", image, {547, 390, 135, 49}, 1, true},
    {"CANCEL_ON", image, {435, 390, 90, 19}, 0, false},
    {"CANCEL_PRESS", image, {435, 390, 90, 19}, 0, false},
    {"CANCEL_BUTTON", image, {435, 390, 90, 19}, 1, false},
    {"UPDATE_BLOCK", image, {435, 390, 90, 19}, 1, false},
    {"UPDATE_ON", image, {435, 390, 90, 19}, 0, true},
    {"UPDATE_PRESS", image, {435, 390, 90, 19}, 0, true},
    {"UPDATE_BUTTON", image, {435, 390, 90, 19}, 1, true},
    {"FAST_BLOCK", image, {435, 420, 90, 19}, 1, false},
    {"FAST_ON", image, {435, 420, 90, 19}, 0, true},
    {"FAST_PRESS", image, {435, 420, 90, 19}, 0, true},
    {"FAST_BUTTON", image, {435, 420, 90, 19}, 1, true},
    {"EXIT_ON", image, {673, 12, 14, 14}, 0, true},
    {"EXIT_PRESS", image, {673, 12, 14, 14}, 0, true},
    {"EXIT_BUTTON", image, {673, 12, 14, 14}, 1, true},
    {"MIN_ON", image, {649, 12, 14, 14}, 0, true},
    {"MIN_PRESS", image, {649, 12, 14, 14}, 0, true},
    {"MIN_BUTTON", image, {649, 12, 14, 14}, 1, true},
    {"FileProgress", bar, {21, 391, 398, 19}, 1, true},
    {"TotalProgress", bar, {21, 420, 398, 19}, 1, true},
    {"SETTINGS_ON", image, {605, 11, 20, 20}, 0, true},
    {"SETTINGS_PRESS", image, {605, 11, 20, 20}, 0, true},
    {"SETTINGS_BUTTON", image, {605, 11, 20, 20}, 1, true},
    {"ChromiumFMX1", area, {}, 1, true},
    {"SERVER_SPLIT_1", image, {120, 0, 1, 39}, 1, true},
    {"SERVER_SPLIT_2", image, {240, 0, 1, 39}, 1, true},
    {"SERVER_SPLIT_3", image, {360, 0, 1, 39}, 1, true},
    {"SERVER_SPLIT_4", image, {480, 0, 1, 39}, 1, true},
    {"SERVER_NAME_1", label, {10, 10, 100, 20}, 1, true},
    {"SERVER_NAME_2", label, {130, 10, 100, 20}, 1, true},
    {"SERVER_NAME_3", label, {250, 10, 100, 20}, 1, true},
    {"SERVER_NAME_4", label, {370, 10, 100, 20}, 1, true},
    {"SERVER_BUTTON_1_ON", image, {0, 0, 120, 40}, 0, true},
    {"SERVER_BUTTON_1_SELECTED", image, {0, 0, 120, 40}, 0, true},
    {"SERVER_BUTTON_1", image, {0, 0, 120, 40}, 1, true},
    {"SERVER_BUTTON_2_ON", image, {120, 0, 120, 40}, 0, true},
    {"SERVER_BUTTON_2_SELECTED", image, {120, 0, 120, 40}, 0, true},
    {"SERVER_BUTTON_2", image, {120, 0, 120, 40}, 1, true},
    {"SERVER_BUTTON_3_ON", image, {240, 0, 120, 40}, 0, true},
    {"SERVER_BUTTON_3_SELECTED", image, {240, 0, 120, 40}, 0, true},
    {"SERVER_BUTTON_3", image, {240, 0, 120, 40}, 1, true},
    {"SERVER_BUTTON_4_ON", image, {360, 0, 120, 40}, 0, true},
    {"SERVER_BUTTON_4_SELECTED", image, {360, 0, 120, 40}, 0, true},
    {"SERVER_BUTTON_4", image, {360, 0, 120, 40}, 1, true},
    {"ENG", image, {537, 11, 28, 18}, 0, true},
    {"RUS", image, {571, 11, 28, 18}, 0, true},
    {"STATUS", label, {24, 392, 393, 17}, 1, true},
    {"FILES_TOTAL", label, {169, 421, 100, 17}, 1, false},
    {"ENG_SELECTED", image, {537, 11, 28, 18}, 0, true},
    {"RUS_SELECTED", image, {571, 11, 28, 18}, 0, true},
};

// Tells the kind by the control's dynamic type. A pointer dynamic_cast gives null for another
// type, so a mismatch returns false and does not throw.
bool isKind(const Control& control, Kind kind) {
    switch (kind) {
        case area:
            return dynamic_cast<const AreaControl*>(&control) != nullptr;
        case image:
            return dynamic_cast<const ImageControl*>(&control) != nullptr;
        case bar:
            return dynamic_cast<const BarControl*>(&control) != nullptr;
        case label:
            return dynamic_cast<const LabelControl*>(&control) != nullptr;
    }
    // Reached only for a value that is none of the four enumerators.
    return false;
}

class MainWindowLayoutTest : public ::testing::Test {
protected:
    Scene scene{QSize(mainWindowWidth, mainWindowHeight)};
    // Builds into an empty scene before each test, so one test's changes to visibility, widths or
    // places do not carry over to the next.
    void SetUp() override { buildMainWindowLayout(scene); }

    QString receiverAt(QPointF point) const {
        const Control* receiver = scene.receiverAt(point);
        // A point that no control takes gives "(none)", so a failed comparison prints a readable
        // name and no null pointer is followed.
        return receiver ? receiver->name() : QString("(none)");
    }
};

TEST_F(MainWindowLayoutTest, EveryControlIsInPaintOrderWithItsPlaceOpacityAndVisibility) {
    const auto& controls = scene.controls();
    // Stops the test on a different count, since the loop below indexes the table by the scene's
    // positions.
    ASSERT_EQ(controls.size(), std::size(layoutAtLoad));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Row& row = layoutAtLoad[i];
        const Control& control = *controls[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control.name(), row.name);
        EXPECT_TRUE(isKind(control, row.kind));
        EXPECT_EQ(control.rect(), row.rect);
        EXPECT_EQ(control.visible(), row.visible);
        // Labels and the container Layout1 let the pointer through. Hidden controls still count as
        // taking the mouse here; it is their visibility that keeps them from receiving it.
        EXPECT_EQ(control.takesMouse(), row.kind != label && control.name() != "Layout1");
        if (row.kind == image) {
            // The cast is unchecked and relies on the row's kind matching the control, which is
            // tested a few lines above.
            EXPECT_EQ(static_cast<const ImageControl&>(control).opacity(), row.opacity);
        }
    }
}

TEST_F(MainWindowLayoutTest, NeighbouringWindowButtonsLieAtLeast24PixelsApartCentreToCentre) {
    const auto centre = [this](const char* name) { return scene.control(name).rect().center(); };
    const QPointF minimise = centre("MIN_BUTTON"), close = centre("EXIT_BUTTON"), settings = centre("SETTINGS_BUTTON");
    // The centres are at x = 656 and 680, exactly 24 apart, so moving either button towards the
    // other by any amount fails. The settings centre at 615 leaves 41.
    EXPECT_GE(close.x() - minimise.x(), 24.0);
    EXPECT_GE(minimise.x() - settings.x(), 24.0);
}

TEST_F(MainWindowLayoutTest, LabelsCarryTheirDesignTextsFontsAndColours) {
    for (int n = 1; n <= 4; ++n) {
        const LabelControl& name = scene.label(QString("SERVER_NAME_%1").arg(n));
        EXPECT_EQ(name.text(), QString("SERVER %1").arg(n));
        EXPECT_EQ(name.colour(), QColor(0xD8, 0xBF, 0xD8));
    }
    for (const char* name : {"STATUS", "FILES_TOTAL"}) {
        const LabelControl& text = scene.label(name);
        // Both texts start empty; only their font and colour are fixed by the layout.
        EXPECT_TRUE(text.text().isEmpty()) << name;
        EXPECT_EQ(text.colour(), QColor(0xFF, 0xFA, 0xF0)) << name;
        EXPECT_EQ(text.font().family(), statusFontFamily()) << name;
        EXPECT_EQ(text.font().pixelSize(), 12) << name;
    }
    EXPECT_EQ(scene.bar("FileProgress").width(), progressBarFullWidth);
}

TEST_F(MainWindowLayoutTest, EveryImageHoldsAPictureOfExactlyItsSizeExceptTheEmptyHitImages) {
    // These seven lie on top of their group and take the mouse, but they hold no picture, so what
    // is seen comes from the images beneath them.
    const QStringList empty = {"EXIT_BUTTON",     "MIN_BUTTON",      "SETTINGS_BUTTON", "SERVER_BUTTON_1",
                               "SERVER_BUTTON_2", "SERVER_BUTTON_3", "SERVER_BUTTON_4"};
    for (const auto& control : scene.controls()) {
        // A null result means the control is not an image, and it is skipped.
        const auto* image = dynamic_cast<const ImageControl*>(control.get());
        if (!image) continue;
        if (empty.contains(image->name())) {
            EXPECT_TRUE(image->picture().isNull()) << image->name().toStdString();
        } else {
            // A picture that is even one pixel larger or smaller than its control's rectangle
            // fails.
            EXPECT_EQ(image->picture().size(), image->rect().size().toSize()) << image->name().toStdString();
            EXPECT_TRUE(image->picture().hasAlphaChannel()) << image->name().toStdString();
        }
    }
    // Cancel looks the same at rest and pressed, as both images hold equal pictures.
    EXPECT_EQ(scene.image("CANCEL_BUTTON").picture(), scene.image("CANCEL_PRESS").picture());
}

// The container clips nothing, hidden controls and labels take nothing,
// and each group's topmost image is its hit image.
TEST_F(MainWindowLayoutTest, PointerReachesTheTopmostVisibleControlThatTakesIt) {
    // A rectangle includes its left and top edges but not its right and bottom ones. FAST_BUTTON
    // spans y from 420 to 439, so 438.9 hits it and 439 falls to MAIN_FORM; likewise x = 120
    // belongs to tab 2, not tab 1. Opacity plays no part: ENG_SELECTED is fully transparent at
    // load and still receives the pointer.
    const struct {
        QPointF point;
        const char* receiver;
    } cases[] = {
        {{680, 19}, "EXIT_BUTTON"},                                   // beyond the container's width
        {{660, 19}, "MIN_BUTTON"},      {{480, 420}, "FAST_BUTTON"},  // beyond the container's height
        {{480, 438.9}, "FAST_BUTTON"},  {{480, 439}, "MAIN_FORM"},   {{690, 440}, "MAIN_FORM"},
        {{480, 399}, "UPDATE_BUTTON"},  {{600, 420}, "START_GAME"},  {{610, 20}, "SETTINGS_BUTTON"},
        {{50, 20}, "SERVER_BUTTON_1"},   // over its name label
        {{120, 20}, "SERVER_BUTTON_2"},  // over the separator
        {{479, 39}, "SERVER_BUTTON_4"}, {{550, 20}, "ENG_SELECTED"}, {{580, 20}, "RUS_SELECTED"},
        {{100, 400}, "FileProgress"},                               // through the status text
        {{200, 429}, "TotalProgress"},  {{300, 200}, "MAIN_FORM"},  // browser area not yet placed
    };
    for (const auto& c : cases) EXPECT_EQ(receiverAt(c.point), c.receiver) << c.point.x() << ", " << c.point.y();
}

TEST_F(MainWindowLayoutTest, HiddenTabAndNarrowBarExposeTheControlsBeneath) {
    // With the hit image hidden, the next one down takes the pointer although its opacity is 0.
    scene.image("SERVER_BUTTON_3").setVisible(false);
    EXPECT_EQ(receiverAt({300, 20}), "SERVER_BUTTON_3_SELECTED");
    // The bar starts at x = 21, so at a width of 100 it ends at 121: x = 100 still hits it and x =
    // 300 reaches the form.
    scene.bar("FileProgress").setWidth(100);
    EXPECT_EQ(receiverAt({300, 400}), "MAIN_FORM");
    EXPECT_EQ(receiverAt({100, 400}), "FileProgress");
    // Once placed, the area covers y from 40 to 378 and hides the form from the pointer there.
    scene.area("ChromiumFMX1").setRect(QRectF(0, 40, 700, 338));
    EXPECT_EQ(receiverAt({300, 200}), "ChromiumFMX1");
}

TEST_F(MainWindowLayoutTest, BusyLookDependsOnTheKindOfRunAndIdleLookRestores) {
    // All three states of the three action buttons are hidden for either kind of run, so they
    // cannot be hit while it lasts.
    const char* const alwaysHiddenWhenBusy[] = {"START_GAME", "START_ON",     "START_PRESS",
                                                "UPDATE_ON",  "UPDATE_PRESS", "UPDATE_BUTTON",
                                                "FAST_ON",    "FAST_PRESS",   "FAST_BUTTON"};
    // Running both kinds on the same scene also shows that cancel moves back up from the quick
    // check's row to the full check's.
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick check" : "full check");
        showBusyLook(scene, quick);
        for (const char* name : alwaysHiddenWhenBusy) EXPECT_FALSE(scene.image(name).visible()) << name;
        EXPECT_TRUE(scene.image("START_BLOCK").visible());
        // The disabled image appears in the row that cancel does not take: UPDATE_BLOCK during a
        // quick check, FAST_BLOCK during a full one.
        EXPECT_EQ(scene.image("UPDATE_BLOCK").visible(), quick);
        EXPECT_EQ(scene.image("FAST_BLOCK").visible(), !quick);
        // The top edges of the two button rows: the quick check's at 420 and the full check's at
        // 390.
        const qreal cancelRow = quick ? 420 : 390;
        for (const char* name : {"CANCEL_ON", "CANCEL_PRESS", "CANCEL_BUTTON"}) {
            EXPECT_TRUE(scene.image(name).visible()) << name;
            EXPECT_EQ(scene.image(name).rect(), QRectF(435, cancelRow, 90, 19)) << name;
        }
        EXPECT_EQ(receiverAt({480, cancelRow + 5}), "CANCEL_BUTTON");
        // Five pixels into the other row; for a quick check that is y = 395, inside the 390 to 409
        // of UPDATE_BLOCK.
        EXPECT_EQ(receiverAt({480, (quick ? 390 : 420) + 5.0}), quick ? "UPDATE_BLOCK" : "FAST_BLOCK");
        EXPECT_EQ(receiverAt({600, 420}), "START_BLOCK");

        showIdleLook(scene);
        // Rows 2 to 16 run from START_BLOCK to FAST_BUTTON, the images that the looks switch.
        // Adding or removing a row before or among them means changing these bounds.
        for (std::size_t i = 2; i <= 16; ++i) {
            const Row& row = layoutAtLoad[i];
            EXPECT_EQ(scene.image(row.name).visible(), row.visible) << row.name;
        }
        // Going idle restores visibility only; the place of cancel is set anew when the next run
        // starts.
        EXPECT_EQ(scene.image("CANCEL_BUTTON").rect().top(), cancelRow) << "cancel keeps its row";
    }
}

}  // namespace
}  // namespace arvenhold::skin
