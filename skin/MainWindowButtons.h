#pragma once

#include "skin/Animator.h"
#include "skin/MainWindowActions.h"
#include "skin/Scene.h"
#include "skin/WindowDrag.h"

#include <functional>

namespace arvenhold::skin {

// Binds the handlers of the main window's hit images (action buttons, window
// buttons, server tabs, language flags) and of the background (window drag)
// to their fades and to the window's actions. The scene must hold the main
// window layout. `systemMove` asks the platform to move the window from a
// press on the background (read at each press; empty or false: the window
// follows the pointer itself).
void bindMainWindowButtons(Scene& scene, Animator& animator, MainWindowActions& actions, WindowDrag& drag,
                           const std::function<bool()>& systemMove);

}  // namespace arvenhold::skin
