#pragma once

#include "skin/MainWindowActions.h"
#include "skin/Scene.h"

namespace arvenhold::skin {

// Gives the main window's controls their keyboard actions and what assistive
// technology reads: the tabs (role tab, the server's name, selected), the
// flags, the window buttons and the action buttons (role button, a name in
// the window's language; the disabled pictures of the busy look as disabled
// and busy buttons), the status line (role status bar, its text) and the two
// bars (role progress bar, their value in per cent). The focus ring runs over
// the tabs, the flags, settings, the check buttons (or cancel in their place)
// and start. A keyboard action does what a click does. The scene must hold
// the main window layout.
void bindMainWindowAccess(Scene& scene, MainWindowActions& actions);

}  // namespace arvenhold::skin
