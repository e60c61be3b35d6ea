#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace arvenhold::publish {

// A file name as it can be printed safely and still read: printable ASCII
// and well-formed UTF-8 letters appear as they are; control characters,
// invisible or direction-changing Unicode characters and bytes that are not
// UTF-8 appear as \xNN for each byte.
std::string shown(std::string_view path);

// The code point of the well-formed UTF-8 sequence that starts at `at`, and
// its length in bytes; nothing when the bytes there are not one.
struct CodePoint {
    char32_t value = 0;
    std::size_t bytes = 1;
};
std::optional<CodePoint> codePointAt(std::string_view text, std::size_t at);

}  // namespace arvenhold::publish
