// The Range header parser of `serve` against a model of the one-range rules
// ("bytes=A-B", "bytes=A-", "bytes=-N"; anything else is the whole file; a
// start at or past the end, or the last 0 bytes, is unsatisfiable). A part
// that is answered always lies inside the file and is never empty.
#include "tests/fuzz/FuzzCheck.h"
#include "tools/publish/ByteRange.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

using arvenhold::publish::RangeRequest;
using Kind = RangeRequest::Kind;

// Decimal digits only, nothing else, within 64 bits.
std::optional<std::uint64_t> modelNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

RangeRequest model(std::string_view header, std::uint64_t size) {
    const RangeRequest whole;
    if (header.substr(0, 6) != "bytes=") return whole;
    const std::string_view rangeSet = header.substr(6);
    const auto dash = rangeSet.find('-');
    if (dash == std::string_view::npos || rangeSet.find(',') != std::string_view::npos) return whole;
    const std::string_view left = rangeSet.substr(0, dash);
    const std::string_view right = rangeSet.substr(dash + 1);
    if (left.empty()) {
        const auto count = modelNumber(right);
        if (!count) return whole;
        if (*count == 0 || size == 0) return {Kind::unsatisfiable, {}};
        const std::uint64_t length = *count < size ? *count : size;
        return {Kind::partial, {size - length, length}};
    }
    const auto first = modelNumber(left);
    const auto last = right.empty() ? std::optional<std::uint64_t>(size - 1) : modelNumber(right);
    if (!first || !last) return whole;
    if (!right.empty() && *last < *first) return whole;
    if (*first >= size) return {Kind::unsatisfiable, {}};
    const std::uint64_t end = *last < size - 1 ? *last : size - 1;
    return {Kind::partial, {*first, end - *first + 1}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte picks the file size: small ones (0 to 127) most of the
    // time, or eight further bytes of any value.
    std::uint64_t fileSize = data[0] & 0x7F;
    std::size_t used = 1;
    if ((data[0] & 0x80) != 0 && size >= 9) {
        std::memcpy(&fileSize, data + 1, 8);
        used = 9;
    }
    const std::string_view header(reinterpret_cast<const char*>(data) + used, size - used);

    const RangeRequest got = arvenhold::publish::parseRangeHeader(header, fileSize);
    const RangeRequest expected = model(header, fileSize);
    FUZZ_CHECK(got.kind == expected.kind);
    if (got.kind != Kind::partial) return 0;
    FUZZ_CHECK(got.range.first == expected.range.first && got.range.length == expected.range.length);
    FUZZ_CHECK(got.range.length > 0 && got.range.first < fileSize);
    FUZZ_CHECK(got.range.length <= fileSize - got.range.first);
    return 0;
}
