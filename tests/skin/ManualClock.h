#pragma once

#include "skin/Clock.h"

namespace arvenhold::skin::testing {

// A clock that tests set by hand.
class ManualClock : public Clock {
public:
    double seconds() const override { return now_; }
    void set(double now) { now_ = now; }

private:
    double now_ = 0;
};

}  // namespace arvenhold::skin::testing
