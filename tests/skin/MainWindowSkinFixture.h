#pragma once

#include "skin/MainWindowSkin.h"
#include "tests/skin/ManualClock.h"
#include "tests/skin/RecordingActions.h"

#include <gtest/gtest.h>

namespace arvenhold::skin::testing {

// The main window's skin on a manual clock with recorded actions, and a
// pointer that tests move, press and release at given times.
class MainWindowSkinFixture : public ::testing::Test {
protected:
    ManualClock clock;
    RecordingActions actions;
    MainWindowSkin skin{actions, clock};

    static constexpr QPointF start{614, 414};
    static constexpr QPointF fullCheck{480, 399};
    static constexpr QPointF quickCheck{480, 429};
    static constexpr QPointF background{300, 200};
    static constexpr QPointF settings{615, 21};
    static constexpr QPointF minimise{656, 19};
    static constexpr QPointF close{680, 19};
    static constexpr QPointF english{550, 20};
    static constexpr QPointF russian{585, 20};
    static QPointF tab(int n) { return {120.0 * n - 60, 20}; }

    // Sets the clock and lets the fade timer run.
    void at(double seconds) {
        clock.set(seconds);
        skin.animator().tick();
    }
    void move(QPointF point) { skin.dispatcher().pointerMoved(point); }
    void press(QPointF point, Qt::MouseButton button = Qt::LeftButton) {
        skin.dispatcher().buttonPressed(button, point);
    }
    void release(QPointF point, Qt::MouseButton button = Qt::LeftButton) {
        skin.dispatcher().buttonReleased(button, point);
    }
    void clickAt(QPointF point, Qt::MouseButton button = Qt::LeftButton) {
        move(point);
        press(point, button);
        release(point, button);
    }

    ImageControl& image(const char* name) { return skin.scene().image(name); }
    float opacity(const char* name) { return image(name).opacity(); }
};

}  // namespace arvenhold::skin::testing
