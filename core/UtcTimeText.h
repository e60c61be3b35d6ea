#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace arvenhold::core {

// Times in signed documents: seconds since 1970-01-01 00:00:00 UTC, written
// "YYYY-MM-DDTHH:MM:SSZ" (always UTC, so no time zone can change a verdict).
std::string utcTimeText(std::int64_t secondsSinceEpoch);
// Throws DocumentFormatError (core/FieldLines.h) unless `text` is exactly
// what utcTimeText writes for some time.
std::int64_t parseUtcTimeText(std::string_view text);

}  // namespace arvenhold::core
