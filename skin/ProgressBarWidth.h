#pragma once

namespace arvenhold::skin {

// The width of a full progress bar (100 %) in window pixels. The window turns
// the engine's fractions of a bar into this many pixels, and the bars'
// pictures are this wide. A constant: any thread.
inline constexpr float progressBarFullWidth = 398.0f;

}  // namespace arvenhold::skin
