/*
 * Turns the nanoseconds of a timer started at construction into seconds.
 */
#include "skin/SteadyClock.h"

namespace arvenhold::skin {

SteadyClock::SteadyClock() { timer_.start(); }

double SteadyClock::seconds() const { return static_cast<double>(timer_.nsecsElapsed()) / 1e9; }

}  // namespace arvenhold::skin
