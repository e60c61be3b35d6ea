/*
 * Copies both parts into strings of their own; "a;b;c" gives "a" and "b;c".
 */
#include "core/LineSeparetor.h"

namespace arvenhold::core {

std::array<std::string, 2> splitLine(std::string_view line) {
    auto separator = line.find(';');
    if (separator == std::string_view::npos) return {std::string(), std::string(line)};
    return {std::string(line.substr(0, separator)), std::string(line.substr(separator + 1))};
}

}  // namespace arvenhold::core
