/*
 * Compares dotted version texts by first turning each into a list of numbers and then walking both
 * lists. A malformed text yields no order at all, and isNewerVersion treats that as not newer, so
 * it cannot trigger an update.
 */
#include "core/VersionOrder.h"

#include <vector>

namespace arvenhold::core {

namespace {

// The numbers of a dotted version, each at most nine digits; nothing for
// any other text.
std::optional<std::vector<long>> versionNumbers(std::string_view text) {
    std::vector<long> numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // An empty part arises from empty text, a doubled dot or a dot at either end: "1." leaves
        // start at the text's length, where substr gives an empty part. Nine digits reach at most
        // 999999999, which fits even a 32-bit long.
        if (part.empty() || part.size() > 9) return std::nullopt;
        long value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        numbers.push_back(value);
        if (dot == std::string_view::npos) return numbers;
        start = dot + 1;
    }
}

}  // namespace

std::optional<int> compareVersions(std::string_view left, std::string_view right) {
    const auto a = versionNumbers(left);
    const auto b = versionNumbers(right);
    if (!a || !b) return std::nullopt;
    for (std::size_t i = 0; i < std::max(a->size(), b->size()); ++i) {
        const long x = i < a->size() ? (*a)[i] : 0;
        const long y = i < b->size() ? (*b)[i] : 0;
        // The first difference decides. For "1.10" and "1.9" the ones are equal, then 10 against 9
        // gives 1. Leading zeros do not matter, so "1.02" equals "1.2".
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool isNewerVersion(std::string_view candidate, std::string_view running) {
    const std::optional<int> order = compareVersions(candidate, running);
    return order && *order > 0;
}

}  // namespace arvenhold::core
