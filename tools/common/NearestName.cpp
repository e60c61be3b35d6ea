/*
 * Picks a suggestion for a mistyped word by measuring its edit distance to each known name and
 * keeping the nearest one within a limit that grows with the word's length.
 */
#include "tools/common/NearestName.h"

#include <algorithm>

namespace arvenhold::tools {
namespace {

// Optimal string alignment distance: Levenshtein plus the swap of two
// neighbouring characters ("biuld" is one edit from "build").
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + substitution});
            // For "biuld" and "build" this applies at i = 3, j = 3: "iu" faces "ui", so the cost
            // is d[1][1] + 1 = 1 instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> nearestName(std::string_view typed, const std::vector<std::string>& known) {
    // Two letters give 2 / 3 = 0, raised to 1; five give 1; six or more give 2.
    const std::size_t limit = std::min<std::size_t>(2, std::max<std::size_t>(1, typed.size() / 3));
    std::optional<std::string> best;
    std::size_t bestDistance = limit + 1;
    for (const auto& name : known) {
        const std::size_t distance = editDistance(typed, name);
        // Starting at limit + 1 shuts out anything beyond the limit, and the strict comparison
        // lets the earlier name win a tie.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}

}  // namespace arvenhold::tools
