/*
 * Starts opacity fades and advances them from one clock. The fade state lives in the images, so
 * running() searches the scene.
 */
#include "skin/Animator.h"

namespace arvenhold::skin {

Animator::Animator(const Scene& scene, const Clock& clock) : scene_(scene), clock_(clock) {}

void Animator::AnimateImage(ImageControl& image, float value, float duration) {
    // Must precede reading the opacity: a fade to 1 interrupted at 0.5 makes the new one start at
    // 1.
    image.finishFade();
    if (!image.visible()) return;
    image.beginFade(Fade{image.opacity(), value, clock_.seconds(), duration});
    if (duration <= 0) image.finishFade();
    if (wakeHandler_) wakeHandler_();
}

bool Animator::tick() {
    // Read once, so all images advance to the same moment.
    const double now = clock_.seconds();
    for (const auto& control : scene_.controls()) {
        if (auto* image = dynamic_cast<ImageControl*>(control.get())) image->advanceFade(now);
    }
    return running();
}

bool Animator::running() const {
    for (const auto& control : scene_.controls()) {
        const auto* image = dynamic_cast<const ImageControl*>(control.get());
        if (image && image->fading()) return true;
    }
    return false;
}

}  // namespace arvenhold::skin
