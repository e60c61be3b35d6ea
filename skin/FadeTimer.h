#pragma once

#include "skin/Animator.h"

#include <QObject>
#include <QTimer>

namespace arvenhold::skin {

// Drives an animator every 10 ms while any fade runs, and idles otherwise.
// Either may be destroyed first, as long as the event loop does not run in
// between.
class FadeTimer : public QObject {
    Q_OBJECT
public:
    explicit FadeTimer(Animator& animator, QObject* parent = nullptr);

    static constexpr int intervalMs = 10;

private:
    void step();

    Animator& animator_;
    QTimer timer_;
};

}  // namespace arvenhold::skin
