#include "skin/MainWindowSkin.h"

#include "skin/MainWindowButtons.h"
#include "skin/MainWindowLayout.h"

namespace arvenhold::skin {

MainWindowSkin::MainWindowSkin(MainWindowActions& actions) : MainWindowSkin(actions, steadyClock_) {}

MainWindowSkin::MainWindowSkin(MainWindowActions& actions, const Clock& clock)
    : scene_(QSize(mainWindowWidth, mainWindowHeight)), animator_(scene_, clock), dispatcher_(scene_)
{
    buildMainWindowLayout(scene_);
    bindMainWindowButtons(scene_, animator_, actions, drag_);
}

SceneWidget* MainWindowSkin::createWidget(QWidget* parent)
{
    return new SceneWidget(scene_, dispatcher_, animator_, parent);
}

}  // namespace arvenhold::skin
