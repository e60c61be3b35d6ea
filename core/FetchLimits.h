#pragma once

#include <cstddef>

namespace arvenhold::core {

// The longest body accepted for each text the launcher fetches. Each lies far
// above any real one, so only a broken or hostile host reaches it; a fetch
// past its bound fails (platform::HttpBodyTooLarge) instead of growing the
// launcher's memory without end.
inline constexpr std::size_t patchListMaxBytes = std::size_t{64} << 20;    // a patch list or a custom list
inline constexpr std::size_t versionTextMaxBytes = std::size_t{64} << 10;  // "Version.txt"
inline constexpr std::size_t serverListMaxBytes = std::size_t{64} << 10;   // "Settings.txt"

}  // namespace arvenhold::core
