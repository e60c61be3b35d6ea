#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace arvenhold::core {

// An ordered list of text lines, filled from and read back as one text.
using TextList = std::vector<std::string>;

// Splits at CR LF, lone LF or lone CR; a line break at the very end starts no
// further line; a NUL character ends the text.
TextList splitTextIntoLines(std::string_view text);

// Every line followed by CR LF, the last one included.
std::string joinLinesWithCrLf(const TextList& lines);

}  // namespace arvenhold::core
