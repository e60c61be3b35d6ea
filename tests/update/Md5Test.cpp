/*
 * Checks the MD5 functions against digests known beforehand. One table of contents goes through
 * both the file and the stream reader, a 4097-byte content goes through the incremental object in
 * pieces of several sizes, and the remaining tests fix the stream position, the error for a
 * missing file and the strictness of the digest parser. Digests are compared as upper-case hex
 * text.
 */
#include "core/Md5.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace arvenhold::update {
namespace {

using testing::TempDir;
using testing::writeFile;

struct KnownDigest {
    std::string content;
    const char* text;
};

// RFC 1321 vectors and lengths around the padding boundaries; the digests of
// the runs of "a" were taken once with md5sum.
const KnownDigest knownDigests[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
    {std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
    {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
    {std::string(63, 'a'), "B06521F39153D618550606BE297466D5"},
    {std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
    {std::string(65, 'a'), "C743A45E0D2E6A95CB859ADAE0248435"},
    {std::string(4097, 'a'), "8CFC1A0BD8CD76599E76E5E721C6E62E"},
};

TEST(Md5, FileAndStreamDigestsMatchKnownValues) {
    TempDir dir;
    for (const auto& known : knownDigests) {
        // The ten contents all differ in length, so the size alone names the failing entry.
        SCOPED_TRACE(known.content.size());
        writeFile(dir.path() / "f", known.content);
        EXPECT_EQ(digestText(fileDigest(dir.path() / "f")), known.text);
        std::istringstream stream(known.content);
        EXPECT_EQ(digestText(streamDigest(stream)), known.text);
    }
}

TEST(Md5, FeedingInPiecesGivesTheSameDigest) {
    const std::string data(4097, 'a');
    // MD5 works on 64-byte blocks: 63, 64 and 65 end the first update just before, on and just
    // after a block's end. With 1000 the last piece is 97 bytes, which std::min keeps inside the
    // data.
    for (std::size_t piece : {1u, 7u, 63u, 64u, 65u, 1000u}) {
        Md5 md5;
        for (std::size_t at = 0; at < data.size(); at += piece)
            md5.update(data.data() + at, std::min(piece, data.size() - at));
        EXPECT_EQ(digestText(md5.finish()), "8CFC1A0BD8CD76599E76E5E721C6E62E") << piece;
    }
}

TEST(Md5, StreamDigestCoversTheWholeStreamAndRestoresThePosition) {
    std::istringstream stream("abc");
    // Starting at 2 tells a digest of the whole stream from one of the remaining "c".
    stream.seekg(2);
    EXPECT_EQ(digestText(streamDigest(stream)), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(stream.tellg(), 2);
    EXPECT_EQ(stream.get(), 'c');
}

TEST(Md5, FileDigestOfAMissingFileThrows) {
    TempDir dir;
    EXPECT_THROW(fileDigest(dir.path() / "missing"), std::system_error);
}

TEST(Md5, ParseDigestTextTakesExactly32HexDigitsOfEitherCase) {
    const auto upper = parseDigestText("900150983CD24FB0D6963F7D28E17F72");
    ASSERT_TRUE(upper);
    EXPECT_EQ(digestText(*upper), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(parseDigestText("900150983cd24fb0d6963f7d28e17f72"), upper);
    // After the empty text: one digit short, a space after, a space before, a last character that
    // is no hex digit, and a 33rd character.
    for (const char* bad :
         {"", "900150983CD24FB0D6963F7D28E17F7", "900150983CD24FB0D6963F7D28E17F72 ",
          " 900150983CD24FB0D6963F7D28E17F72", "900150983CD24FB0D6963F7D28E17F7G", "900150983CD24FB0D6963F7D28E17F72;"})
        EXPECT_FALSE(parseDigestText(bad)) << '"' << bad << '"';
}

}  // namespace
}  // namespace arvenhold::update
