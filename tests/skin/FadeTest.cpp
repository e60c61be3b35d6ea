/*
 * Runs image fades against a clock that the tests set by hand and checks the opacity after each
 * step. AnimateImage starts a fade from the image's current opacity, and tick() moves the running
 * fades to the value for the clock's time. A fade ends on its target whether it runs out, is
 * replaced by a new one or its image is hidden.
 */
#include "skin/Animator.h"
#include "tests/skin/ManualClock.h"

#include <gtest/gtest.h>

namespace arvenhold::skin {
namespace {

// Only for values in the middle of a fade; end values are compared exactly.
constexpr float tolerance = 1e-5f;

class FadeTest : public ::testing::Test {
protected:
    testing::ManualClock clock;
    Scene scene{QSize(100, 100)};
    Animator animator{scene, clock};
    ImageControl& image = scene.add<ImageControl>("IMAGE", QRectF(0, 0, 10, 10), QImage(), 0.0f, true);

    // The clock has to be set before the tick, which works out the opacity from it.
    void at(double seconds) {
        clock.set(seconds);
        animator.tick();
    }
};

TEST_F(FadeTest, AdvancesLinearlyAndEndsExactlyAtTheTarget) {
    // A start other than zero shows that progress counts from the fade's start: at 1.05, 0.05 of
    // 0.2 seconds have passed, giving 0.25.
    clock.set(1.0);
    animator.AnimateImage(image, 1.0f, 0.2f);
    const struct {
        double time;
        float opacity;
    } steps[] = {{1.0, 0.0f}, {1.05, 0.25f}, {1.1, 0.5f}, {1.15, 0.75f}, {1.19, 0.95f}};
    for (const auto& step : steps) {
        at(step.time);
        EXPECT_NEAR(image.opacity(), step.opacity, tolerance) << "at " << step.time;
        EXPECT_TRUE(image.fading());
    }
    at(1.23);  // a late tick still lands exactly on the target
    EXPECT_EQ(image.opacity(), 1.0f);
    EXPECT_FALSE(image.fading());
    EXPECT_FALSE(animator.running());
}

TEST_F(FadeTest, StartValueIsReadWhenTheFadeStartsAndAppliedAtOnce) {
    image.setOpacity(0.4f);
    clock.set(10.0);
    animator.AnimateImage(image, 0.0f, 1.0f);
    // No tick has run yet, so the start value must already be in place.
    EXPECT_NEAR(image.opacity(), 0.4f, tolerance);
    at(10.5);
    EXPECT_NEAR(image.opacity(), 0.2f, tolerance);
}

TEST_F(FadeTest, RestartFirstJumpsTheRunningFadeToItsTarget) {
    animator.AnimateImage(image, 1.0f, 0.2f);
    at(0.05);
    ASSERT_NEAR(image.opacity(), 0.25f, tolerance);

    animator.AnimateImage(image, 0.0f, 0.2f);
    EXPECT_EQ(image.opacity(), 1.0f) << "the new fade starts from the old fade's target";
    // The second fade began at 0.05, so half of it is over and 1.0 has dropped to 0.5. Starting
    // from 0.25 would give 0.125.
    at(0.15);
    EXPECT_NEAR(image.opacity(), 0.5f, tolerance);
    at(0.26);
    EXPECT_EQ(image.opacity(), 0.0f);
}

TEST_F(FadeTest, FadeOnAHiddenImageChangesNothing) {
    image.setOpacity(0.3f);
    image.setVisible(false);
    animator.AnimateImage(image, 1.0f, 0.2f);
    // The call is dropped altogether, without even a jump to the target.
    EXPECT_FALSE(image.fading());
    at(0.1);
    at(0.5);
    EXPECT_EQ(image.opacity(), 0.3f);
}

TEST_F(FadeTest, HidingAnImageEndsItsFadeAtTheTarget) {
    animator.AnimateImage(image, 1.0f, 0.2f);
    at(0.05);
    image.setVisible(false);
    EXPECT_EQ(image.opacity(), 1.0f);
    EXPECT_FALSE(image.fading());

    image.setVisible(true);
    // Showing the image does not resume the fade, which would stand at 0.5 by now.
    at(0.1);
    EXPECT_EQ(image.opacity(), 1.0f);
}

TEST_F(FadeTest, RunningFadeOverwritesAnOpacitySetMeanwhile) {
    animator.AnimateImage(image, 1.0f, 0.3f);
    at(0.1);
    image.setOpacity(1.0f);
    // The value comes from start, target and elapsed time, 0.2 / 0.3, and not from the opacity set
    // in between.
    at(0.2);
    EXPECT_NEAR(image.opacity(), 2.0f / 3.0f, tolerance);
    at(0.31);
    EXPECT_EQ(image.opacity(), 1.0f);
}

TEST_F(FadeTest, StartingAFadeWakesTheTimerAndTickReportsWhenAllAreDone) {
    int wakes = 0;
    animator.setWakeHandler([&] { ++wakes; });
    ImageControl& other = scene.add<ImageControl>("OTHER", QRectF(0, 0, 10, 10), QImage(), 1.0f, true);
    animator.AnimateImage(image, 1.0f, 0.1f);
    animator.AnimateImage(other, 0.0f, 0.3f);
    // Each start wakes the timer, even while another fade is running.
    EXPECT_EQ(wakes, 2);
    clock.set(0.2);
    // The first fade ended at 0.1, but the other runs until 0.3, so tick() still asks for more.
    EXPECT_TRUE(animator.tick());
    EXPECT_EQ(image.opacity(), 1.0f);
    clock.set(0.31);
    EXPECT_FALSE(animator.tick());
    EXPECT_EQ(other.opacity(), 0.0f);
}

}  // namespace
}  // namespace arvenhold::skin
