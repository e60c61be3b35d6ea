/*
 * Runs compareVersions over a table of pairs, where 1, 0 or -1 is a verdict and nullopt a refusal,
 * then isNewerVersion on four pairs.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/VersionOrder.h"

namespace arvenhold::core {
namespace {

TEST(VersionOrder, ComparesNumberByNumberAndRefusesAnythingElse) {
    struct Case {
        const char* left;
        const char* right;
        std::optional<int> order;
    };
    // Parts compare as numbers, so 1.10 beats 1.9 because 10 exceeds 9, and a missing part equals
    // 0.
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 0},
        {"0.9", "1.0.0", -1},
        {"2", "1.99.99", 1},
        {"1.0.1", "1.0", 1},
        {"01.2", "1.2", 0},
        {"1.2a", "1.2", std::nullopt},
        {"1..2", "1.2", std::nullopt},
        {"", "1", std::nullopt},
        {" 1.2", "1.2", std::nullopt},
        {"1.2.", "1.2", std::nullopt},
        {"1234567890", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareVersions(c.left, c.right), c.order) << c.left << " vs " << c.right;
    }
    EXPECT_TRUE(isNewerVersion("1.1.0", "1.0.0"));
    EXPECT_FALSE(isNewerVersion("1.0.0", "1.0.0"));
    EXPECT_FALSE(isNewerVersion("0.9", "1.0.0"));
    // Text with a suffix is not newer, though 2 exceeds 1.
    EXPECT_FALSE(isNewerVersion("2.0-beta", "1.0.0"));
}

}  // namespace
}  // namespace arvenhold::core
