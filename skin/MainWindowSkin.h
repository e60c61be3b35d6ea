#pragma once

#include "skin/Animator.h"
#include "skin/Dispatcher.h"
#include "skin/MainWindowActions.h"
#include "skin/Scene.h"
#include "skin/SceneWidget.h"
#include "skin/SteadyClock.h"
#include "skin/WindowDrag.h"

#include <functional>

namespace arvenhold::skin {

// The main window's skin in one piece: the scene built from the layout, its
// fades, its pointer dispatch and the window drag, with every button bound
// to `actions`. The window shows it through widget().
class MainWindowSkin {
public:
    // Fades run on a steady clock.
    explicit MainWindowSkin(MainWindowActions& actions);
    // Fades run on the given clock (tests).
    MainWindowSkin(MainWindowActions& actions, const Clock& clock);

    Scene& scene() { return scene_; }
    Animator& animator() { return animator_; }
    Dispatcher& dispatcher() { return dispatcher_; }
    WindowDrag& drag() { return drag_; }

    // Creates the widget that shows and drives the scene (owned by `parent`);
    // on Wayland a drag on the background then asks the widget's window for
    // the system's move.
    SceneWidget* createWidget(QWidget* parent);
    // Replaces the request for the system's move (tests); it returns whether
    // the system moves the window.
    void setSystemMove(std::function<bool()> systemMove) { systemMove_ = std::move(systemMove); }

private:
    std::function<bool()> systemMove_;
    SteadyClock steadyClock_;
    Scene scene_;
    Animator animator_;
    Dispatcher dispatcher_;
    WindowDrag drag_;
};

}  // namespace arvenhold::skin
