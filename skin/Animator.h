#pragma once

#include "skin/Clock.h"
#include "skin/ImageControl.h"
#include "skin/Scene.h"

#include <functional>

namespace arvenhold::skin {

// Opacity fades of the images of one scene. A fade is started without
// waiting; `tick` advances every running fade to the clock's present time
// (a timer calls it every 10 ms in the window, tests call it themselves).
class Animator {
public:
    Animator(const Scene& scene, const Clock& clock);

    // Fades the image's opacity linearly from its current value to `value`
    // over `duration` seconds:
    //  - a fade still running on the image first jumps to its own target;
    //  - a hidden image then keeps its opacity and no fade starts;
    //  - otherwise the start value is read now and applied at once, and the
    //    fade ends exactly at `value`.
    // Hiding an image ends its running fade at the target (ImageControl).
    void AnimateImage(ImageControl& image, float value, float duration);

    // Advances all running fades; returns whether any is still running.
    bool tick();
    bool running() const;

    // Called whenever a fade starts, so that a timer can be started.
    void setWakeHandler(std::function<void()> handler) { wakeHandler_ = std::move(handler); }

private:
    const Scene& scene_;
    const Clock& clock_;
    std::function<void()> wakeHandler_;
};

}  // namespace arvenhold::skin
