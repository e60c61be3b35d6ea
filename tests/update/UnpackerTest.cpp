#include "update/Unpacker.h"

#include "tests/update/Bzip2.h"
#include "tests/update/DigestOf.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

namespace arvenhold::update {
namespace {

using testing::bzip2;
using testing::digestOf;
using testing::filesBelow;
using testing::patternBytes;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

class Unpacker : public ::testing::Test {
protected:
    std::filesystem::path compressed() const { return dir.path() / "file.bin.zip"; }
    std::filesystem::path target() const { return dir.path() / "file.bin"; }
    TempDir dir;
};

TEST_F(Unpacker, UnpacksStreamsOfAnySizeIntoTheTarget) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, unpackRequestSize, 2 * unpackRequestSize,
                             3 * unpackRequestSize + 17, 8 * unpackRequestSize + 5, 40 * unpackRequestSize + 3}) {
        SCOPED_TRACE(size);
        const std::string data = patternBytes(size, static_cast<unsigned>(size));
        writeFile(compressed(), bzip2(data));
        unpackVerified(compressed(), target(), digestOf(data));
        EXPECT_EQ(readFile(target()), data);
        EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"file.bin", "file.bin.zip"}));
    }
}

// The small stream takes the single-threaded path, the large one the pool.
TEST_F(Unpacker, FaultyStreamsLeaveTheOldFileAndNoTemporary) {
    for (std::size_t size : {std::size_t{300000}, std::size_t{3000000}}) {
        SCOPED_TRACE(size);
        const std::string data = patternBytes(size);
        const std::string stream = bzip2(data);
        std::string damaged = stream;
        for (std::size_t i = stream.size() / 2; i < stream.size() / 2 + 16; ++i) damaged[i] = static_cast<char>(~damaged[i]);
        struct Case {
            const char* name;
            std::string content;
            Digest expected;
        };
        const Case cases[] = {
            {"cut off", stream.substr(0, stream.size() / 2), digestOf(data)},
            {"cut off by one byte", stream.substr(0, stream.size() - 1), digestOf(data)},
            {"damaged", damaged, digestOf(data)},
            {"a second stream follows", stream + bzip2("more"), digestOf(data)},
            {"garbage follows", stream + "garbage", digestOf(data)},
            {"one byte follows", stream + '\0', digestOf(data)},
            {"not bzip2", data, digestOf(data)},
            {"empty", "", digestOf("")},
            {"other content than listed", stream, digestOf(data + "x")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile(target(), "old content");
            writeFile(compressed(), c.content);
            EXPECT_ANY_THROW(unpackVerified(compressed(), target(), c.expected));
            EXPECT_EQ(readFile(target()), "old content");
            EXPECT_EQ(filesBelow(dir.path()), (std::set<std::string>{"file.bin", "file.bin.zip"}));
        }
    }
}

TEST_F(Unpacker, MissingTargetStaysMissingOnFailure) {
    writeFile(compressed(), "not a stream");
    EXPECT_ANY_THROW(unpackVerified(compressed(), target(), digestOf("")));
    EXPECT_EQ(filesBelow(dir.path()), std::set<std::string>{"file.bin.zip"});
}

TEST_F(Unpacker, MissingDownloadThrows) {
    EXPECT_THROW(unpackVerified(compressed(), target(), digestOf("")), std::system_error);
    EXPECT_TRUE(filesBelow(dir.path()).empty());
}

}  // namespace
}  // namespace arvenhold::update
