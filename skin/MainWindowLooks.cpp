/*
 * Switches the action buttons between their busy, start-up and idle looks by showing and hiding
 * images by name. Each look states just the images it changes, so the result depends on the look
 * before it: the busy look expects the idle look first, as it leaves the disabled picture of the
 * running check's own button untouched.
 */
#include "skin/MainWindowLooks.h"

#include <initializer_list>

namespace arvenhold::skin {

namespace {

constexpr qreal fullCheckRowY = 390;
constexpr qreal quickCheckRowY = 420;

void setShown(Scene& scene, std::initializer_list<const char*> names, bool shown) {
    for (const char* name : names) scene.image(name).setVisible(shown);
}

// The hit image and its hover and pressed images must move together, or the fades would appear
// away from the pointer. Only y changes; x comes from the current rectangle.
void moveCancelToRow(Scene& scene, qreal y) {
    for (const char* name : {"CANCEL_BUTTON", "CANCEL_ON", "CANCEL_PRESS"}) {
        ImageControl& image = scene.image(name);
        image.moveTo(QPointF(image.rect().left(), y));
    }
}

}  // namespace

void showBusyLook(Scene& scene, bool quickCheck) {
    setShown(scene, {"START_BLOCK"}, true);
    setShown(scene, {"START_GAME", "START_ON", "START_PRESS"}, false);
    setShown(scene, {"UPDATE_ON", "UPDATE_PRESS", "UPDATE_BUTTON"}, false);
    setShown(scene, {"FAST_ON", "FAST_PRESS", "FAST_BUTTON"}, false);
    setShown(scene, {"CANCEL_BUTTON", "CANCEL_ON", "CANCEL_PRESS"}, true);
    // Cancel takes the row of the running check: for a quick check it sits at y 420 and the full
    // check's disabled picture fills the row at 390.
    if (quickCheck) {
        setShown(scene, {"UPDATE_BLOCK"}, true);
        moveCancelToRow(scene, quickCheckRowY);
    } else {
        setShown(scene, {"FAST_BLOCK"}, true);
        moveCancelToRow(scene, fullCheckRowY);
    }
}

void showStartUpLook(Scene& scene) {
    setShown(scene, {"START_GAME", "START_ON", "START_PRESS"}, false);
    setShown(scene, {"UPDATE_ON", "UPDATE_PRESS", "UPDATE_BUTTON"}, false);
    setShown(scene, {"FAST_ON", "FAST_PRESS", "FAST_BUTTON"}, false);
    setShown(scene, {"CANCEL_BUTTON", "CANCEL_ON", "CANCEL_PRESS"}, false);
    setShown(scene, {"START_BLOCK", "UPDATE_BLOCK", "FAST_BLOCK"}, true);
}

// Undoes either of the other looks, whichever check ran. Opacities are not reset here.
void showIdleLook(Scene& scene) {
    setShown(scene, {"START_BLOCK"}, false);
    setShown(scene, {"START_GAME", "START_ON", "START_PRESS"}, true);
    setShown(scene, {"UPDATE_BLOCK"}, false);
    setShown(scene, {"UPDATE_ON", "UPDATE_PRESS", "UPDATE_BUTTON"}, true);
    setShown(scene, {"FAST_BLOCK"}, false);
    setShown(scene, {"FAST_ON", "FAST_PRESS", "FAST_BUTTON"}, true);
    setShown(scene, {"CANCEL_BUTTON", "CANCEL_ON", "CANCEL_PRESS"}, false);
}

}  // namespace arvenhold::skin
