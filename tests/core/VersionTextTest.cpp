#include "core/VersionText.h"

#include <gtest/gtest.h>

namespace arvenhold::core {
namespace {

struct VersionTextCase {
    std::string published;
    std::string compared;
};

class VersionTextTest : public ::testing::TestWithParam<VersionTextCase> {};

TEST_P(VersionTextTest, ComparesWithoutByteOrderMarkAndSurroundingBlanks) {
    EXPECT_EQ(normalizedVersionText(GetParam().published), GetParam().compared);
}

INSTANTIATE_TEST_SUITE_P(
    PublishedTexts, VersionTextTest,
    ::testing::Values(VersionTextCase{"1.0", "1.0"}, VersionTextCase{"1.0\r\n", "1.0"}, VersionTextCase{"1.0\n", "1.0"},
                      VersionTextCase{" 1.0\t", "1.0"},
                      VersionTextCase{"\xEF\xBB\xBF"
                                      "1.0\r\n",
                                      "1.0"},
                      // Inner text stays as it is: a second line is part of the version.
                      VersionTextCase{"1.0\r\n2.0", "1.0\r\n2.0"}, VersionTextCase{"1.0 beta", "1.0 beta"},
                      // Case counts, and a mark only counts at the very start.
                      VersionTextCase{"V1.0", "V1.0"}, VersionTextCase{"1.0\xEF\xBB\xBF", "1.0\xEF\xBB\xBF"},
                      VersionTextCase{"", ""}, VersionTextCase{"\r\n", ""}, VersionTextCase{"\xEF\xBB\xBF", ""}));

}  // namespace
}  // namespace arvenhold::core
