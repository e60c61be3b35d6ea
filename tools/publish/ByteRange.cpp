/*
 * Turns the text of a Range header and a file size into an offset and length that stay inside the
 * file.
 */
#include "tools/publish/ByteRange.h"

#include <algorithm>
#include <charconv>

namespace arvenhold::publish {

namespace {

// Takes plain digits: a sign, a blank, leftover text or a value beyond 64 bits gives nothing.
std::optional<std::uint64_t> number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

RangeRequest parseRangeHeader(std::string_view header, std::uint64_t size) {
    constexpr std::string_view unit = "bytes=";
    const RangeRequest whole;
    const RangeRequest unsatisfiable{RangeRequest::Kind::unsatisfiable, {}};
    if (!header.starts_with(unit)) return whole;
    const std::string_view range = header.substr(unit.size());
    const auto dash = range.find('-');
    if (dash == std::string_view::npos || range.find(',') != std::string_view::npos) return whole;
    const auto first = number(range.substr(0, dash));
    const auto last = number(range.substr(dash + 1));
    if (dash == 0) {  // a suffix: the last N bytes
        if (!last) return whole;
        if (*last == 0 || size == 0) return unsatisfiable;
        // With 500 bytes, "bytes=-200" gives first 300 and length 200, and "bytes=-900" is cut to
        // 0 and 500.
        const std::uint64_t length = std::min(*last, size);
        return {RangeRequest::Kind::partial, {size - length, length}};
    }
    // An empty end and an unreadable one both leave `last` empty; the length check tells
    // "bytes=5-" from "bytes=5-x".
    if (!first || (dash + 1 < range.size() && !last)) return whole;
    if (last && *last < *first) return whole;
    if (*first >= size) return unsatisfiable;
    // `size` is above 0 here, so `size - 1` cannot wrap. With 500 bytes, "bytes=100-999" ends at
    // 499, length 400.
    const std::uint64_t end = last ? std::min(*last, size - 1) : size - 1;
    return {RangeRequest::Kind::partial, {*first, end - *first + 1}};
}

}  // namespace arvenhold::publish
