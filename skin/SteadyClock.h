#pragma once

#include "skin/Clock.h"

#include <QElapsedTimer>

namespace arvenhold::skin {

// Monotonic time since construction.
class SteadyClock : public Clock {
public:
    SteadyClock();
    double seconds() const override;

private:
    QElapsedTimer timer_;
};

}  // namespace arvenhold::skin
