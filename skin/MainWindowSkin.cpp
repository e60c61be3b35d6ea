#include "skin/MainWindowSkin.h"

#include "skin/MainWindowAccess.h"
#include "skin/MainWindowButtons.h"
#include "skin/MainWindowLayout.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace arvenhold::skin {

MainWindowSkin::MainWindowSkin(MainWindowActions& actions) : MainWindowSkin(actions, steadyClock_) {}

// steadyClock_ is declared before animator_, so it is constructed by the time the animator
// receives it, although the delegating call binds the reference earlier.
MainWindowSkin::MainWindowSkin(MainWindowActions& actions, const Clock& clock)
    : scene_(QSize(mainWindowWidth, mainWindowHeight)), animator_(scene_, clock), dispatcher_(scene_) {
    buildMainWindowLayout(scene_);
    bindMainWindowButtons(scene_, animator_, actions, drag_, systemMove_);
    bindMainWindowAccess(scene_, actions);
}

SceneWidget* MainWindowSkin::createWidget(QWidget* parent) {
    auto* widget = new SceneWidget(scene_, dispatcher_, animator_, parent);
    // Only where a window cannot place itself (Wayland) does the system move
    // it: elsewhere the system's move begins late, where the pointer has got
    // to by then, and the window would lag behind the pointer.
    systemMove_ = [widget = QPointer<SceneWidget>(widget)] {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
        QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
        return window && window->startSystemMove();
    };
    return widget;
}

}  // namespace arvenhold::skin
