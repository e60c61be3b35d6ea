#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace arvenhold::testing {

// Runs the event loop until `done` holds or `limitMs` has passed; false when
// the time ran out. Main (GUI) thread only.
template <class Done>
bool serveEventsUntil(Done done, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace arvenhold::testing
