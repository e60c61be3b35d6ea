#pragma once

namespace arvenhold::core {

// The width of a full progress bar (100 %) in window pixels. The workers
// measure their progress steps in it and the window's bars are this wide.
inline constexpr float progressBarFullWidth = 398.0f;

}  // namespace arvenhold::core
