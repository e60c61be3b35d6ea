/*
 * Ticks the animator from a timer that stops once tick() returns false and starts again when the
 * animator calls its wake handler.
 */
#include "skin/FadeTimer.h"

#include <QPointer>

namespace arvenhold::skin {

FadeTimer::FadeTimer(Animator& animator, QObject* parent) : QObject(parent), animator_(animator) {
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FadeTimer::step);
    animator_.setWakeHandler([self = QPointer<FadeTimer>(this)] {
        // The QPointer turns null if this object dies first. Starting an active timer would
        // restart its interval, so frequent wakes could keep delaying the tick.
        if (self && !self->timer_.isActive()) self->timer_.start();
    });
}

void FadeTimer::step() {
    if (!animator_.tick()) timer_.stop();
}

}  // namespace arvenhold::skin
