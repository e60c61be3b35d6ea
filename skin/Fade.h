#pragma once

namespace arvenhold::skin {

// A linear change of an opacity from `start` to `target` over `duration`
// seconds, begun at clock time `startedAt`.
struct Fade {
    float start = 0;
    float target = 0;
    double startedAt = 0;
    double duration = 0;

    bool finishedAt(double now) const { return now - startedAt >= duration; }

    // The value at `now`: start + (target - start) * elapsed / duration, and
    // exactly the target once the duration has passed.
    float valueAt(double now) const {
        if (finishedAt(now)) return target;
        const double elapsed = now - startedAt;
        if (elapsed <= 0) return start;
        return static_cast<float>(start + (static_cast<double>(target) - start) * elapsed / duration);
    }
};

}  // namespace arvenhold::skin
