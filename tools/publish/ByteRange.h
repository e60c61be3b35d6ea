#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace arvenhold::publish {

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};

struct RangeRequest {
    enum class Kind { whole, partial, unsatisfiable } kind = Kind::whole;
    ByteRange range;
};

// Reads a Range header against a file of `size` bytes. One range
// ("bytes=A-B", "bytes=A-", "bytes=-N") is answered in part; a header that
// is empty, malformed or asks for several ranges is answered with the whole
// file, as HTTP allows; a range that starts at or beyond the end, or asks
// for the last 0 bytes, cannot be satisfied.
RangeRequest parseRangeHeader(std::string_view header, std::uint64_t size);

}  // namespace arvenhold::publish
