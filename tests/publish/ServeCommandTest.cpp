// The serve command started as a process on a free port and asked with raw
// requests, so nothing between the test and the server normalises a path.
#include <gtest/gtest.h>

#include <regex>

#include "tests/publish/PublishTool.h"
#include "tests/publish/RawHttp.h"
#include "tests/publish/ScratchFiles.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;

class ServeCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchFolder;
        const fs::path root = *scratch_ / "www";
        writeFile(root / "patchlist_1/patchlist.patchl", list());
        writeFile(root / "patchlist_1/system/game.exe.zip", stream());
        writeFile(root / "patchlist_1/empty.cfg.zip", "");
        writeFile(*scratch_ / "secret.txt", "secret");
        fs::create_symlink(*scratch_ / "secret.txt", root / "patchlist_1/leak.zip");
        server_ = new BackgroundProgram({ARVENHOLD_PUBLISH_PROGRAM, "serve", root.string(), "--port", "0"});
        const std::string line = server_->firstLine();
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, std::regex("Serving .*www at http://127\\.0\\.0\\.1:([0-9]+)/")))
            << line;
        port_ = std::stoi(match[1]);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete scratch_;
    }
    static std::string list() { return "[CRITICAL]\r\n[NORMAL]\r\n\\system\\game.exe;ABC\r\n"; }
    static std::string stream() { return randomBytes(70000, 7); }

    static RawAnswer get(const std::string& target, const std::string& headers = "") {
        return rawRequest(port_, "GET", target, headers);
    }

    static inline ScratchFolder* scratch_ = nullptr;
    static inline BackgroundProgram* server_ = nullptr;
    static inline int port_ = 0;
};

TEST_F(ServeCommand, ServesFilesAlsoThroughDoubledSlashes) {
    for (const char* target : {"/patchlist_1/patchlist.patchl", "/patchlist_1//patchlist.patchl"}) {
        const RawAnswer answer = get(target);
        EXPECT_EQ(answer.status, 200) << target;
        EXPECT_EQ(answer.body, list()) << target;
        EXPECT_EQ(answer.header("content-length"), std::to_string(list().size()));
    }
    const RawAnswer game = get("/patchlist_1//system/game.exe.zip");
    EXPECT_EQ(game.status, 200);
    EXPECT_EQ(game.body, stream());
    const RawAnswer empty = get("/patchlist_1//empty.cfg.zip");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.header("content-length"), "0");
}

TEST_F(ServeCommand, HeadGivesTheLengthWithoutTheBody) {
    const RawAnswer answer = rawRequest(port_, "HEAD", "/patchlist_1//system/game.exe.zip");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-length"), "70000");
    EXPECT_TRUE(answer.body.empty());
}

TEST_F(ServeCommand, AnswersOneByteRange) {
    const RawAnswer part = get("/patchlist_1/system/game.exe.zip", "Range: bytes=65530-65545\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, stream().substr(65530, 16));
    EXPECT_EQ(part.header("content-length"), "16");
    EXPECT_EQ(part.header("content-range"), "bytes 65530-65545/70000");

    const RawAnswer tail = get("/patchlist_1/system/game.exe.zip", "Range: bytes=69990-80000\r\n");
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body, stream().substr(69990));

    const RawAnswer beyond = get("/patchlist_1/system/game.exe.zip", "Range: bytes=70000-\r\n");
    EXPECT_EQ(beyond.status, 416);
    EXPECT_EQ(beyond.header("content-range"), "bytes */70000");
    EXPECT_EQ(beyond.header("content-length"), std::to_string(beyond.body.size()));
}

TEST_F(ServeCommand, RefusesFoldersMissingFilesAndEveryWayOut) {
    for (const char* target :
         {"/", "/patchlist_1/", "/patchlist_1", "/missing.zip", "/../secret.txt",
          "/patchlist_1/%2e%2e/%2e%2e/secret.txt", "/%2E%2E/secret.txt", "/patchlist_1/..%2f..%2fsecret.txt",
          "/patchlist_1\\..\\..\\secret.txt", "/patchlist_1/%5c..%5c..%5csecret.txt", "/patchlist_1/leak.zip"}) {
        const RawAnswer answer = get(target);
        EXPECT_EQ(answer.status, 404) << target;
        EXPECT_EQ(answer.body.find("secret"), std::string::npos) << target;
        EXPECT_EQ(answer.header("content-length"), std::to_string(answer.body.size())) << target;
    }
}

TEST_F(ServeCommand, RefusesEveryMethodButGetAndHead) {
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "BREW"}) {
        const RawAnswer answer = rawRequest(port_, method, "/patchlist_1/patchlist.patchl", "Content-Length: 0\r\n");
        EXPECT_EQ(answer.status, 405) << method;
        EXPECT_EQ(answer.header("allow"), "GET, HEAD") << method;
        EXPECT_EQ(answer.header("content-length"), std::to_string(answer.body.size())) << method;
    }
}

}  // namespace
}  // namespace arvenhold::publish::testing
