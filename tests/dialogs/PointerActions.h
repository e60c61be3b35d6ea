#pragma once

#include "skin/Dispatcher.h"

namespace arvenhold::dialogs::testing {

// The pointer moves to the point, then a button goes down or up there.
inline void pressAt(skin::Dispatcher& dispatcher, QPointF point, Qt::MouseButton button = Qt::LeftButton) {
    dispatcher.pointerMoved(point);
    dispatcher.buttonPressed(button, point);
}

inline void releaseAt(skin::Dispatcher& dispatcher, QPointF point, Qt::MouseButton button = Qt::LeftButton) {
    dispatcher.pointerMoved(point);
    dispatcher.buttonReleased(button, point);
}

}  // namespace arvenhold::dialogs::testing
