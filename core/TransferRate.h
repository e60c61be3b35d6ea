#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace arvenhold::core {

// A download rate as players write it: a whole number of bytes per second,
// optionally followed by K, M or G (either case) for 1024, 1024² or 1024³
// times that many, as curl's --limit-rate reads it. "0" means no limit.
// Nothing when the text is not such a rate (or does not fit in 63 bits).
std::optional<std::int64_t> parseTransferRate(std::string_view text);

}  // namespace arvenhold::core
