#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace arvenhold::core {

// A signed document (root document, release manifest) that breaks its
// format. Thrown by the parsers; the message names the line.
struct DocumentFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a document of "Name: value" lines, each ended by one line feed, in
// a fixed order. Strict on purpose: the bytes that were signed are the bytes
// that are read, so there is exactly one way to write each document.
// Every failure throws DocumentFormatError.
class FieldLines {
public:
    explicit FieldLines(std::string_view text) : rest_(text) {}

    bool atEnd() const { return rest_.empty(); }
    // True when the next line starts with "name: ".
    bool nextIs(std::string_view name) const;
    // The value of the next line, which must be called `name`.
    std::string_view take(std::string_view name);
    // Where the unread text starts, counted from the beginning.
    std::size_t consumed(std::string_view whole) const { return whole.size() - rest_.size(); }

private:
    std::string_view rest_;
    int line_ = 0;
};

// A decimal number without sign or leading zeros that fits 64 bits.
std::uint64_t parseDecimal(std::string_view text, std::string_view what);

// Splits off the text before the first blank: "12 ab" gives "12" and leaves "ab".
std::string_view takeWord(std::string_view& text, std::string_view what);

}  // namespace arvenhold::core
