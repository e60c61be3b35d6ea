/*
 * Checks how a press on the background moves the window, first through the bare pixel arithmetic
 * and then through the skin's dispatcher. Pointer positions are relative to the window, so each
 * move adds the pointer's whole offset from the press point to the window's current position. The
 * first move to another pixel asks the system to take over, and the window follows the pointer
 * itself only if that is refused. A drag keeps hold of the pointer until a release, which ends it
 * without reaching a control.
 */
#include "skin/WindowDrag.h"
#include "tests/skin/MainWindowSkinFixture.h"

#include <limits>

namespace arvenhold::skin {
namespace {

TEST(WindowDragArithmeticTest, TruncatesTowardZeroAndWrapsIn32Bits) {
    // The last two values do not fit in 32 bits, where a plain cast would be undefined. They wrap
    // modulo 2^32: 4294967297 is 2^32 + 1 and gives 1, and 2^31 gives INT32_MIN.
    const struct {
        double coordinate;
        std::int32_t pixel;
    } truncations[] = {{10.9, 10}, {20.2, 20}, {-0.5, 0}, {-1.7, -1}, {4294967297.0, 1}, {2147483648.0, INT32_MIN}};
    for (const auto& t : truncations) EXPECT_EQ(truncatePixel(t.coordinate), t.pixel) << t.coordinate;

    // The target is topLeft plus the truncated pointer minus the press point. In the first row x
    // is 300 + 15 - 10 = 305 and y is 200 + 18 - 20 = 198. The last row steps over both ends of
    // the range and wraps.
    const struct {
        QPoint topLeft, press;
        QPointF pointer;
        QPoint target;
    } steps[] = {
        {{300, 200}, {10, 20}, {15.7, 18.0}, {305, 198}},
        {{305, 198}, {10, 20}, {15.7, 18.0}, {310, 196}},
        {{0, 0}, {10, 20}, {-3.9, 20.99}, {-13, 0}},
        {{INT32_MAX, INT32_MIN}, {0, 1}, {1.5, 0.5}, {INT32_MIN, INT32_MAX}},
    };
    for (const auto& s : steps) EXPECT_EQ(dragTarget(s.topLeft, s.press, s.pointer), s.target);
}

class WindowDragTest : public testing::MainWindowSkinFixture {};

TEST_F(WindowDragTest, PressOnTheBackgroundWithAnyButtonDragsTheWindowAndTheSettingsDialog) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        actions.window = QPoint(300, 200);
        press(QPointF(10.9, 220.2), button);
        EXPECT_EQ(skin.drag().pressPoint(), QPoint(10, 220));
        move(QPointF(15.7, 218.0));
        EXPECT_EQ(actions.window, QPoint(305, 198)) << "button " << button;
        // The dialog lands one further step of (5, -2) beyond the window's new position.
        EXPECT_EQ(actions.dialog, QPoint(310, 196)) << "button " << button;
        release(QPointF(15.7, 218.0), button);
        move(QPointF(50, 50));
        EXPECT_EQ(actions.window, QPoint(305, 198)) << "a release over the background ends the drag";
    }
}

TEST_F(WindowDragTest, ADragHoldsThePointerUntilAnyReleaseWhereverThePointerGoes) {
    skin.scene().area("ChromiumFMX1").setRect(QRectF(0, 40, 700, 338));
    const QPointF below(300, 440);  // background under the bars; the news view covers the middle
    // Ends over a tab, the close and minimise buttons, start, a flag, a bar,
    // the news view and outside the window.
    for (QPointF end :
         {tab(1), close, minimise, start, english, QPointF(100, 400), QPointF(300, 200), QPointF(-40, 900)}) {
        SCOPED_TRACE(::testing::PrintToString(std::pair(end.x(), end.y())));
        actions.window = QPoint(300, 200);
        move(below);
        press(below);
        move(end);
        // A single move from the press point gives the full offset, and whole coordinates make the
        // rounding of toPoint harmless.
        EXPECT_EQ(actions.window, QPoint(300, 200) + (end - below).toPoint()) << "the window follows everywhere";
        release(end);
        EXPECT_TRUE(actions.calls.empty()) << "no control reacts to the release that ends a drag";
        EXPECT_FALSE(skin.drag().active());
        const QPoint after = actions.window;
        move(end + QPointF(5, 5));
        move(below);
        EXPECT_EQ(actions.window, after) << "no button held: the window stays";
    }
    clickAt(tab(1));
    EXPECT_EQ(actions.calls, std::vector<std::string>{"server 1"}) << "controls react again after the drag";
}

TEST_F(WindowDragTest, AClickThatDoesNotMoveThePointerStartsNoMove) {
    int asked = 0;
    // Counts the request and, through the comma operator, returns true to say that the system has
    // taken the move.
    skin.setSystemMove([&asked] { return ++asked, true; });
    press(QPointF(300.2, 200.7));
    // Both points truncate to (300, 200), so the drag has not moved yet and the system is not
    // asked.
    move(QPointF(300.9, 200.1));  // the same whole pixel
    release(QPointF(300.9, 200.1));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(skin.drag().active());
    move(QPointF(340, 230));
    EXPECT_EQ(actions.window, QPoint(300, 200));
}

TEST_F(WindowDragTest, TheSystemsMoveIsPreferredOnceThePointerMovesAndItsReleaseReachesNoControl) {
    int asked = 0;
    skin.setSystemMove([&asked] { return ++asked, true; });
    press(background);
    EXPECT_EQ(asked, 0);
    move(background + QPointF(3, 2));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(skin.drag().active());
    EXPECT_FALSE(skin.drag().canDrag()) << "the system moves the window, not the pointer's moves";
    EXPECT_EQ(actions.window, QPoint(303, 202)) << "the first step is the window's own";
    release(close);
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_FALSE(skin.drag().active());

    // A release the system kept to itself: the next press starts afresh.
    press(background);
    move(background + QPointF(2, 2));
    // The move inside clickAt does not shift the window, because the system's move still counts as
    // active until the press.
    clickAt(close);
    EXPECT_EQ(actions.calls, std::vector<std::string>{"close"});
    EXPECT_EQ(actions.window, QPoint(305, 204));

    // Where the system cannot move the window, it follows the pointer.
    skin.setSystemMove([] { return false; });
    press(background);
    move(background + QPointF(4, 6));
    move(background + QPointF(5, 8));
    // Offsets add up because positions are relative to the moving window: from (305, 204), a step
    // of (4, 6) gives (309, 210) and then (5, 8) gives (314, 218).
    EXPECT_EQ(actions.window, QPoint(314, 218));
}

TEST_F(WindowDragTest, MovesWithoutAPressOnTheBackgroundChangeNothing) {
    move(QPointF(100, 100));
    move(QPointF(150, 120));
    EXPECT_EQ(actions.window, QPoint(300, 200));

    // Presses on a button, a bar (also through the status text), a tab or a
    // flag, then a drag over the background.
    for (QPointF place : {start, fullCheck, QPointF(100, 400), QPointF(200, 429), tab(1), english, settings}) {
        press(place);
        move(background);
        move(background + QPointF(30, 30));
        release(background + QPointF(30, 30));
        EXPECT_EQ(actions.window, QPoint(300, 200)) << place.x() << ", " << place.y();
    }
    EXPECT_EQ(actions.dialog, QPoint(0, 0));
}

TEST_F(WindowDragTest, WhereABarIsShorterTheBackgroundBeneathStartsADrag) {
    skin.scene().bar("FileProgress").setWidth(100);
    // The shortened bar ends at x = 121, and the status label above it takes no mouse, so this
    // press reaches the form.
    press(QPointF(300, 400));
    move(QPointF(310, 405));
    EXPECT_EQ(actions.window, QPoint(310, 205));
}

TEST_F(WindowDragTest, ThePlacedBrowserAreaShieldsTheBackground) {
    skin.scene().area("ChromiumFMX1").setRect(QRectF(0, 40, 700, 338));
    // The area now covers the background point, so the press lands on it and starts no drag.
    press(background);
    move(background + QPointF(5, 5));
    EXPECT_EQ(actions.window, QPoint(300, 200));
}

}  // namespace
}  // namespace arvenhold::skin
