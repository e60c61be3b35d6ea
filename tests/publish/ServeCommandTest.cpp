// The serve command started as a process on a free port and asked with raw
// requests, so nothing between the test and the server normalises a path.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <future>
#include <memory>
#include <regex>

#include "platform/FileDescriptor.h"
#include "platform/HttpClient.h"
#include "tests/publish/PublishTool.h"
#include "tests/publish/RawHttp.h"
#include "tests/publish/ScratchFiles.h"
#include "tests/publish/SlowClient.h"

namespace arvenhold::publish::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// All tests here share one server process and one folder, held in statics and made once per suite.
// A test may add files of its own under www, but must leave the ones written at setup as they are,
// because other tests compare against list() and stream() in whatever order they run.
class ServeCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchFolder;
        const fs::path root = *scratch_ / "www";
        writeFile(root / "patchlist_1/patchlist.patchl", list());
        writeFile(root / "patchlist_1/system/game.exe.zip", stream());
        writeFile(root / "patchlist_1/empty.cfg.zip", "");
        writeFile(*scratch_ / "secret.txt", "secret");
        // The link sits inside the served root but points outside it, so following it would reveal
        // the text "secret".
        fs::create_symlink(*scratch_ / "secret.txt", root / "patchlist_1/leak.zip");
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The number is
        // then only known from the line the server prints.
        server_ = new BackgroundProgram({ARVENHOLD_PUBLISH_PROGRAM, "serve", root.string(), "--port", "0"});
        // This blocks until the server has printed its address, so the line also marks the point
        // from which tests may connect.
        const std::string line = server_->firstLine();
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, std::regex("Serving .*www at http://127\\.0\\.0\\.1:([0-9]+)/")))
            << line;
        port_ = std::stoi(match[1]);
    }
    static void TearDownTestSuite() {
        // The server goes first, since it serves out of the folder that scratch_ removes.
        delete server_;
        delete scratch_;
    }
    static std::string list() { return "[CRITICAL]\r\n[NORMAL]\r\n\\system\\game.exe;ABC\r\n"; }
    // The fixed seed makes each call return the same 70000 bytes, so tests can rebuild the
    // expected content instead of keeping a copy.
    static std::string stream() { return randomBytes(70000, 7); }

    static RawAnswer get(const std::string& target, const std::string& headers = "") {
        return rawRequest(port_, "GET", target, headers);
    }

    static inline ScratchFolder* scratch_ = nullptr;
    static inline BackgroundProgram* server_ = nullptr;
    static inline int port_ = 0;
};

// A second server on a port already served is refused with the system's
// reason, instead of sharing the port with the first.
TEST_F(ServeCommand, ABusyPortIsRefusedWithTheSystemError) {
    // runProgram waits for the program to end, so this also relies on the second server giving up
    // by itself.
    const ProgramResult second =
        runProgram({ARVENHOLD_PUBLISH_PROGRAM, "serve", (*scratch_ / "www").string(), "--port", std::to_string(port_)});
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_NE(second.output.find("cannot listen on 127.0.0.1:" + std::to_string(port_) + ": Address already in use"),
              std::string::npos)
        << second.output;
}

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
    // An empty file is a normal answer with length 0, not a missing one.
    const RawAnswer empty = get("/patchlist_1//empty.cfg.zip");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.header("content-length"), "0");
}

TEST_F(ServeCommand, HeadGivesTheLengthWithoutTheBody) {
    // The second round adds a range in an unknown unit, which must leave the HEAD answer a plain
    // 200 with the full length.
    for (const char* range : {"", "Range: items=0-5\r\n"}) {
        const RawAnswer answer = rawRequest(port_, "HEAD", "/patchlist_1//system/game.exe.zip", range);
        EXPECT_EQ(answer.status, 200) << range;
        EXPECT_EQ(answer.header("content-length"), "70000") << range;
        EXPECT_TRUE(answer.body.empty()) << range;
    }
}

TEST_F(ServeCommand, AnswersOneSatisfiableByteRangeAndIgnoresOtherRangeHeaders) {
    constexpr std::size_t size = 70000;
    // first and length describe the slice of stream() expected as the body. Both ends of a byte
    // range are inclusive, so 65530-65545 gives 16 bytes, and 69990-80000 is cut at byte 69999 and
    // gives 10. Malformed, multiple or foreign ranges fall back to the whole file with 200, while
    // a start at or past byte 70000 gives 416.
    const struct {
        const char* range;
        int status;
        std::size_t first;
        std::size_t length;
    } cases[] = {
        {"bytes=65530-65545", 206, 65530, 16},
        {"bytes=69990-80000", 206, 69990, 10},
        {"bytes=0-5", 206, 0, 6},
        {"bytes=5-", 206, 5, size - 5},
        {"bytes=-5", 206, size - 5, 5},
        {"bytes=0-18446744073709551615", 206, 0, size},  // a last byte past the end means the end
        {"items=0-5", 200, 0, size},
        {"bytes=5-2", 200, 0, size},
        {"bytes= 0-5", 200, 0, size},
        {"bytes=0-18446744073709551616", 200, 0, size},
        {"bytes=0-5,10-15", 200, 0, size},
        {"bytes=", 200, 0, size},
        {"bytes=70000-", 416, 0, 0},
        {"bytes=999999-", 416, 0, 0},
    };
    for (const auto& c : cases) {
        const RawAnswer answer = get("/patchlist_1/system/game.exe.zip", "Range: " + std::string(c.range) + "\r\n");
        EXPECT_EQ(answer.status, c.status) << c.range;
        // Checked before the 416 branch, so the length has to be right for error answers too.
        EXPECT_EQ(answer.header("content-length"), std::to_string(answer.body.size())) << c.range;
        if (c.status == 416) {
            EXPECT_EQ(answer.header("content-range"), "bytes */70000") << c.range;
            continue;
        }
        // Compared inside EXPECT_TRUE so that a failure prints the size rather than 70000 random
        // bytes.
        EXPECT_TRUE(answer.body == stream().substr(c.first, c.length))
            << c.range << ": " << answer.body.size() << " bytes";
        // Content-Range names the last byte inclusively, hence the minus one: for "bytes=-5" first
        // is 69995 and length 5, which gives 69995-69999.
        const std::string range = std::to_string(c.first) + "-" + std::to_string(c.first + c.length - 1);
        EXPECT_EQ(answer.header("content-range"), c.status == 206 ? "bytes " + range + "/70000" : "<absent>")
            << c.range;
    }
}

// The launcher's resume: a range guarded by the validator of the bytes held.
TEST_F(ServeCommand, ResumesAFileOnlyWhileItKeepsItsVersion) {
    const fs::path served = *scratch_ / "www/patchlist_1/resume.zip";
    const std::string first = randomBytes(5000, 1);
    // The same length as the first version, so size alone cannot tell the two apart.
    const std::string second = randomBytes(5000, 2);
    writeFile(served, first);
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/patchlist_1/resume.zip";
    const fs::path local = *scratch_ / "resume.download";
    const auto fd = platform::FileDescriptor::open(local, O_RDWR | O_CREAT | O_TRUNC, 0644);
    platform::HttpClient client;

    platform::HttpAnswer whole;
    client.GetToFile(url, fd.get(), {}, whole);
    ASSERT_EQ(whole.status, 200);
    ASSERT_FALSE(whole.validator.empty());

    platform::HttpAnswer resumed;
    // Asks to continue from byte 1000 under the validator of the first answer. The bytes are
    // random, so the comparison below fails if the resumed part lands at a wrong offset.
    client.GetToFile(url, fd.get(), {1000, whole.validator}, resumed);
    EXPECT_EQ(resumed.status, 206);
    EXPECT_EQ(resumed.validator, whole.validator);
    EXPECT_TRUE(readFile(local) == first);

    writeFile(served.string() + ".next", second);  // replaced as a build replaces a stream
    // The rename swaps the complete new file in as one step, so the server cannot read a
    // half-written one.
    fs::rename(served.string() + ".next", served);
    platform::HttpAnswer restarted;
    client.GetToFile(url, fd.get(), {1000, whole.validator}, restarted);
    // The old validator no longer matches, so the whole file must come back with 200. A 206 here
    // would leave 1000 bytes of the first version in front of the second.
    EXPECT_EQ(restarted.status, 200);
    EXPECT_NE(restarted.validator, whole.validator);
    EXPECT_TRUE(readFile(local) == second);
}

TEST_F(ServeCommand, SlowClientsLeaveTheOthersServed) {
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (int i = 0; i < 16; ++i)
        slow.push_back(std::make_unique<SlowClient>(port_, dribbledHead("/patchlist_1/patchlist.patchl"), 1s));
    std::this_thread::sleep_for(300ms);  // the server takes the slow ones in first
    // The request runs in another thread so that the wait below can be bounded; called directly, a
    // blocked server would hang the test.
    auto answer = std::async(std::launch::async, [] { return get("/patchlist_1/system/game.exe.zip"); });
    const bool answered = answer.wait_for(8s) == std::future_status::ready;
    // This has to come before the assertion: the future made by std::async waits for its task when
    // destroyed, so even the early return would block until the request ends.
    slow.clear();  // frees the server, so that a late answer ends the test either way
    ASSERT_TRUE(answered) << "a prompt client waited behind 16 slow ones";
    const RawAnswer game = answer.get();
    EXPECT_EQ(game.status, 200);
    EXPECT_TRUE(game.body == stream()) << game.body.size() << " bytes";
}

TEST_F(ServeCommand, RefusesFoldersMissingFilesAndEveryWayOut) {
    // Besides folders and a missing file, the targets climb out with plain dots, percent-encoded
    // dots, encoded slashes, backslashes and encoded backslashes. The last one uses the symbolic
    // link made at setup.
    for (const char* target :
         {"/", "/patchlist_1/", "/patchlist_1", "/missing.zip", "/../secret.txt",
          "/patchlist_1/%2e%2e/%2e%2e/secret.txt", "/%2E%2E/secret.txt", "/patchlist_1/..%2f..%2fsecret.txt",
          "/patchlist_1\\..\\..\\secret.txt", "/patchlist_1/%5c..%5c..%5csecret.txt", "/patchlist_1/leak.zip"}) {
        const RawAnswer answer = get(target);
        EXPECT_EQ(answer.status, 404) << target;
        // Several targets contain the word themselves, so this also requires that the 404 body
        // does not echo the requested path.
        EXPECT_EQ(answer.body.find("secret"), std::string::npos) << target;
        EXPECT_EQ(answer.header("content-length"), std::to_string(answer.body.size())) << target;
    }
}

TEST_F(ServeCommand, RefusesEveryMethodButGetAndHead) {
    // BREW is no registered method, so it covers names the server cannot know.
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "BREW"}) {
        // The target exists, so the 405 can only come from the method. The zero length tells the
        // server that no body follows.
        const RawAnswer answer = rawRequest(port_, method, "/patchlist_1/patchlist.patchl", "Content-Length: 0\r\n");
        EXPECT_EQ(answer.status, 405) << method;
        EXPECT_EQ(answer.header("allow"), "GET, HEAD") << method;
        EXPECT_EQ(answer.header("content-length"), std::to_string(answer.body.size())) << method;
    }
}

}  // namespace
}  // namespace arvenhold::publish::testing
