#include "skin/FadeTimer.h"

namespace arvenhold::skin {

FadeTimer::FadeTimer(Animator& animator, QObject* parent) : QObject(parent), animator_(animator)
{
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FadeTimer::step);
    animator_.setWakeHandler([this] {
        if (!timer_.isActive()) timer_.start();
    });
}

FadeTimer::~FadeTimer() { animator_.setWakeHandler({}); }

void FadeTimer::step()
{
    if (!animator_.tick()) timer_.stop();
}

}  // namespace arvenhold::skin
