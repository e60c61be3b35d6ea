#pragma once

#include "skin/Scene.h"

namespace arvenhold::skin {

// Busy look of the action buttons while an update run is under way: start
// shows its disabled picture, the cancel images move into the row of the
// run's kind (quick check: y 420, full check: y 390) and the other check
// button shows its disabled picture. Only visibility and the cancel row
// change; hiding an image ends its running fade at the target.
void showBusyLook(Scene& scene, bool quickCheck);

// Start-up look while the start-up check runs and nothing can start: start
// and both check buttons show their disabled pictures; cancel stays hidden.
void showStartUpLook(Scene& scene);

// Idle look: start and both check buttons back, cancel and the disabled
// images hidden; the cancel images keep their row.
void showIdleLook(Scene& scene);

}  // namespace arvenhold::skin
