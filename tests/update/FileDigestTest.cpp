#include "core/Md5.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

namespace arvenhold::update {
namespace {

// A text-mode read would turn CR LF into LF and stop at 0x1A.
TEST(FileDigest, CoversEveryByteOfTheFile) {
    testing::TempDir dir;
    const auto file = dir.path() / "crlf.txt";
    testing::writeFile(file, std::string("one\r\ntwo\nthree\x1a"
                                         "four\r\r\n\x1a"));
    // md5sum of the same bytes.
    EXPECT_EQ(digestText(fileDigest(file)), "923D5300FEABB17FF2D76C5324CFCCF5");
}

}  // namespace
}  // namespace arvenhold::update
