/*
 * Parses a rate by taking off an optional unit letter, reading the remaining digits and shifting
 * the number by the unit's power of two.
 */
#include "core/TransferRate.h"

#include <cctype>
#include <limits>

namespace arvenhold::core {

std::optional<std::int64_t> parseTransferRate(std::string_view text) {
    int shift = 0;
    if (!text.empty()) {
        switch (std::toupper(static_cast<unsigned char>(text.back()))) {
            case 'K':
                shift = 10;
                break;
            case 'M':
                shift = 20;
                break;
            case 'G':
                shift = 30;
                break;
            default:
                break;
        }
        if (shift != 0) text.remove_suffix(1);
    }
    // A lone "K" is empty by now and is refused. Eighteen digits stay below 10^18, so the loop
    // cannot overflow 63 bits.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Compares before shifting, since the shifted value might not fit. With G the largest number
    // accepted is 8589934591; "8589934592G" would be exactly 2^63 and gives nothing.
    if (value > (std::numeric_limits<std::int64_t>::max() >> shift)) return std::nullopt;
    return value << shift;
}

}  // namespace arvenhold::core
