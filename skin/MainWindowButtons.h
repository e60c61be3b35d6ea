#pragma once

#include "skin/Animator.h"
#include "skin/MainWindowActions.h"
#include "skin/Scene.h"
#include "skin/WindowDrag.h"

namespace arvenhold::skin {

// Binds the handlers of the main window's hit images (action buttons, window
// buttons, server tabs, language flags) and of the background (window drag)
// to their fades and to the window's actions. The scene must hold the main
// window layout.
void bindMainWindowButtons(Scene& scene, Animator& animator, MainWindowActions& actions, WindowDrag& drag);

}  // namespace arvenhold::skin
