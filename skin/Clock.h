#pragma once

namespace arvenhold::skin {

// Source of time for fades, in seconds from an arbitrary origin. The window
// uses a steady clock; tests step a manual one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double seconds() const = 0;
};

}  // namespace arvenhold::skin
