/*
 * Sends pointer and button events to a Dispatcher over a small scene and checks which control's
 * handlers run, in what order and with what points. The logging handlers append to one shared log,
 * and take() hands that log over and empties it, so a comparison covers just the events since the
 * previous take(). The expected results depend on the stacking order, in which a control added
 * later lies above the earlier ones.
 */
#include "skin/Dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arvenhold::skin {
namespace {

// A background with two images A and B side by side, a label over A, and a
// glass image over B at opacity 0. Every handler writes to the log.
class DispatcherTest : public ::testing::Test {
protected:
    // Must stay ahead of the dispatcher and the control references: members are initialised in
    // declaration order, and those initialisers use the scene.
    Scene scene{QSize(100, 100)};
    Dispatcher dispatcher{scene};
    std::vector<std::string> log;

    ImageControl& back = logged(scene.add<ImageControl>("back", QRectF(0, 0, 100, 100), QImage(), 1.0f, true));
    ImageControl& a = logged(scene.add<ImageControl>("A", QRectF(10, 10, 20, 20), QImage(), 1.0f, true));
    ImageControl& b = logged(scene.add<ImageControl>("B", QRectF(50, 10, 20, 20), QImage(), 1.0f, true));
    LabelControl& label = scene.add<LabelControl>("label", QRectF(0, 0, 40, 40), "text", QFont(), Qt::white, true);
    // Covers only x 60 to 70 and y 10 to 20 of B, so (65, 15) meets the glass while inB at (55,
    // 25) still reaches B.
    ImageControl& glass = logged(scene.add<ImageControl>("glass", QRectF(60, 10, 10, 10), QImage(), 0.0f, true));

    const QPointF inA{15, 15};
    const QPointF inB{55, 25};
    const QPointF inBack{90, 90};

    // Returns its argument so that a member initialiser can add a control, hook it up and bind the
    // reference in one expression. The name is captured by value because the local is gone when a
    // handler runs. No move or releasedElsewhere handler is set here, so those events leave no
    // trace in the log.
    ImageControl& logged(ImageControl& image) {
        const std::string name = image.name().toStdString();
        MouseHandlers& on = image.handlers();
        on.enter = [this, name] { log.push_back(name + " enter"); };
        on.leave = [this, name] { log.push_back(name + " leave"); };
        on.down = [this, name](Qt::MouseButton, QPointF) { log.push_back(name + " down"); };
        on.up = [this, name](Qt::MouseButton, QPointF) { log.push_back(name + " up"); };
        on.click = [this, name] { log.push_back(name + " click"); };
        return image;
    }

    std::vector<std::string> take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

TEST_F(DispatcherTest, ReceiverIsTheTopmostVisibleControlThatTakesTheMouseWhateverItsOpacity) {
    EXPECT_EQ(scene.receiverAt(QPointF(65, 15)), &glass) << "opacity 0 still receives";
    EXPECT_EQ(scene.receiverAt(inA), &a) << "a label never receives";
    glass.setVisible(false);
    EXPECT_EQ(scene.receiverAt(QPointF(65, 15)), &b) << "a hidden control never receives";
    // A spans x from 10 up to but not including 30, so 30 falls through to the background and 29.9
    // is still A.
    EXPECT_EQ(scene.receiverAt(QPointF(30, 15)), &back) << "right edge excluded";
    EXPECT_EQ(scene.receiverAt(QPointF(29.9, 15)), &a);
    EXPECT_EQ(scene.receiverAt(QPointF(150, 15)), nullptr);
}

TEST_F(DispatcherTest, EnterAndLeaveFollowTheReceiverUnderThePointer) {
    dispatcher.pointerMoved(inA);
    // Moving within the same receiver must not repeat the enter.
    dispatcher.pointerMoved(inA + QPointF(1, 1));
    EXPECT_EQ(take(), (Log{"A enter"}));
    dispatcher.pointerMoved(inB);
    EXPECT_EQ(take(), (Log{"A leave", "B enter"}));
    dispatcher.pointerMoved(QPointF(65, 15));
    EXPECT_EQ(take(), (Log{"B leave", "glass enter"}));
    dispatcher.pointerLeft();
    EXPECT_EQ(take(), (Log{"glass leave"}));
}

TEST_F(DispatcherTest, APressDraggedOntoAnotherControlDoesNothingThere) {
    bool releasedElsewhere = false;
    // The fixture does not log this handler, so a flag records that A, where the press began, is
    // told of the release. A gets neither up nor click.
    a.handlers().releasedElsewhere = [&] { releasedElsewhere = true; };
    dispatcher.pointerMoved(inA);
    dispatcher.buttonPressed(Qt::LeftButton, inA);
    dispatcher.pointerMoved(inB);
    dispatcher.buttonReleased(Qt::LeftButton, inB);
    EXPECT_EQ(take(), (Log{"A enter", "A down", "A leave", "B enter"}));
    EXPECT_TRUE(releasedElsewhere);
    // A press on the background dragged onto A does nothing there either.
    dispatcher.buttonPressed(Qt::LeftButton, inBack);
    // No pointerMoved comes before this release. The release's own position changes the receiver,
    // which gives "back leave" and "A enter".
    dispatcher.buttonReleased(Qt::LeftButton, inA);
    EXPECT_EQ(take(), (Log{"B leave", "back enter", "back down", "back leave", "A enter"}));
}

TEST_F(DispatcherTest, OnlyAPrimaryPressAndReleaseOverTheSameControlActs) {
    const struct {
        const char* what;
        Qt::MouseButton button;
        QPointF press;
        std::vector<QPointF> movesBeforeRelease;
        QPointF release;
        Log expected;
    } cases[] = {
        {"left over A", Qt::LeftButton, inA, {}, inA, {"A enter", "A down", "A click", "A up"}},
        {"right over A", Qt::RightButton, inA, {}, inA, {"A enter"}},
        {"middle over A", Qt::MiddleButton, inA, {}, inA, {"A enter"}},
        {"left from A to B", Qt::LeftButton, inA, {inB}, inB, {"A enter", "A down", "A leave", "B enter"}},
        {"left out of A and back",
         Qt::LeftButton,
         inA,
         {inBack, inA},
         inA,
         {"A enter", "A down", "A leave", "back enter", "back leave", "A enter", "A click", "A up"}},
    };
    for (const auto& c : cases) {
        // The press alone must produce the enter, since no case moves the pointer there first.
        dispatcher.buttonPressed(c.button, c.press);
        for (QPointF move : c.movesBeforeRelease) dispatcher.pointerMoved(move);
        dispatcher.buttonReleased(c.button, c.release);
        // Clears the hovered control so that the next case starts with an enter again. Every
        // release point lies over a control, so this adds exactly one leave at the end of the log.
        dispatcher.pointerLeft();
        Log got = take();
        got.pop_back();  // the leave of pointerLeft
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(DispatcherTest, AControlThatTakesEveryButtonHearsRightAndMiddlePresses) {
    back.handlers().anyButton = true;
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        dispatcher.buttonPressed(button, inBack);
        dispatcher.buttonReleased(button, inBack);
    }
    // The pointer stays on the background for both buttons, hence a single enter for two presses.
    EXPECT_EQ(take(), (Log{"back enter", "back down", "back up", "back down", "back up"})) << "no click";
    // A right press and release during a left press on A leaves A's click.
    dispatcher.buttonPressed(Qt::LeftButton, inA);
    dispatcher.buttonPressed(Qt::RightButton, inA);
    dispatcher.buttonReleased(Qt::RightButton, inA);
    dispatcher.buttonReleased(Qt::LeftButton, inA);
    EXPECT_EQ(take(), (Log{"back leave", "A enter", "A down", "A click", "A up"}));
}

TEST_F(DispatcherTest, ASecondPressOfADoubleClickMakesNoClick) {
    dispatcher.buttonPressed(Qt::LeftButton, inA);
    dispatcher.buttonReleased(Qt::LeftButton, inA);
    // The last argument marks the second press of a double click: down and up still arrive, but
    // the click is left out.
    dispatcher.buttonPressed(Qt::LeftButton, inA, true);
    dispatcher.buttonReleased(Qt::LeftButton, inA);
    EXPECT_EQ(take(), (Log{"A enter", "A down", "A click", "A up", "A down", "A up"}));
}

TEST_F(DispatcherTest, ReleaseOverNothingForgetsThePress) {
    dispatcher.buttonPressed(Qt::LeftButton, inA);
    dispatcher.buttonReleased(Qt::LeftButton, QPointF(150, 150));
    // This release enters A again but brings neither click nor up, because the release over
    // nothing has already ended the press.
    dispatcher.buttonReleased(Qt::LeftButton, inA);
    EXPECT_EQ(take(), (Log{"A enter", "A down", "A leave", "A enter"}));
}

TEST_F(DispatcherTest, ControlHiddenUnderAStillPointerGetsItsLeaveAtTheNextPointerEvent) {
    dispatcher.pointerMoved(inA);
    take();
    a.setVisible(false);
    // Hiding a control calls no handler by itself; the dispatcher notices at the next event, even
    // one at the same point.
    EXPECT_TRUE(take().empty());
    dispatcher.pointerMoved(inA);
    EXPECT_EQ(take(), (Log{"A leave", "back enter"}));
}

TEST_F(DispatcherTest, HandlersGetPointsInTheReceiversOwnCoordinates) {
    QPointF down, up, moved;
    // These replace the logging handlers on B, so the points are kept instead of log entries.
    b.handlers().down = [&](Qt::MouseButton, QPointF point) { down = point; };
    b.handlers().up = [&](Qt::MouseButton, QPointF point) { up = point; };
    b.handlers().move = [&](QPointF point) { moved = point; };
    dispatcher.buttonPressed(Qt::LeftButton, QPointF(55.5, 12.25));
    dispatcher.pointerMoved(QPointF(56.75, 13));
    dispatcher.buttonReleased(Qt::LeftButton, QPointF(58, 29.5));  // still over B, below the glass
    // B's top left corner is (50, 10), so the scene point (55.5, 12.25) becomes (5.5, 2.25).
    EXPECT_EQ(down, QPointF(5.5, 2.25));
    EXPECT_EQ(moved, QPointF(6.75, 3));
    EXPECT_EQ(up, QPointF(8, 19.5));
}

}  // namespace
}  // namespace arvenhold::skin
