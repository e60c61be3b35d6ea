/*
 * Checks whether maySelfReplace lets a launcher replace itself in a given folder, and what it logs
 * when it refuses. An owned folder must be allowed without a trace on disk or in the log. Each
 * refusal case prepares its own folder below a scratch directory and names the parts its single
 * log line must contain.
 */
#include "selfupdate/SelfUpdatePolicy.h"

#include "platform/Log.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

namespace arvenhold::selfupdate {
namespace {

namespace fs = std::filesystem;

// Sends the log into a scratch file for the test's lifetime.
class CapturedLog {
public:
    CapturedLog() { platform::logToFile(file_, 1 << 20); }
    // Runs before the members are destroyed, so the log is directed away from the file while its
    // directory still exists.
    ~CapturedLog() { platform::logToFile({}, 0); }
    std::string text() const { return testing::readFile(file_); }

private:
    testing::TempDir dir_;
    // Built from dir_, so it must stay declared after it.
    fs::path file_ = dir_.path() / "launcher.log";
};

TEST(SelfUpdatePolicyTest, AFolderThePlayerOwnsKeepsTheSelfUpdateAndIsLeftAsItWas) {
    testing::TempDir dir;
    testing::writeFile(dir.path() / "Arvenhold", "launcher");
    CapturedLog log;
    EXPECT_TRUE(maySelfReplace(dir.path(), false));
    EXPECT_EQ(testing::filesBelow(dir.path()), std::set<std::string>{"Arvenhold"}) << "the probe file is gone";
    EXPECT_EQ(log.text(), "");
}

struct RefusalCase {
    const char* name;
    bool packaged;
    std::function<fs::path(const fs::path& scratch)> folder;
    // Each part is searched for on its own, so their order and the words between them are free.
    std::vector<std::string> logged;  // parts of the log line that say why

    friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

class SelfUpdateRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SelfUpdateRefusalTest, RefusesAndLogsWhy) {
    testing::TempDir scratch;
    const fs::path folder = GetParam().folder(scratch.path());
    // Permission bits do not stop a user such as root, and the read-only case could not refuse
    // then. The missing folder does not exist and so is never skipped.
    if (!GetParam().packaged && fs::exists(folder) && access(folder.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user writes into read-only directories";
    CapturedLog log;
    EXPECT_FALSE(maySelfReplace(folder, GetParam().packaged));
    const std::string text = log.text();
    // One newline means one line: a refusal is neither silent nor logged twice.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    for (const std::string& part : GetParam().logged) EXPECT_NE(text.find(part), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SelfUpdateRefusalTest,
    ::testing::Values(RefusalCase{"PackagedBuild",
                                  true,
                                  [](const fs::path& s) { return s; },
                                  {"self-update skipped", "package manager"}},
                      RefusalCase{"ReadOnlyFolder",
                                  false,
                                  [](const fs::path& s) {
                                      // Leaves out the owner's write bit, so creating a file there
                                      // fails with error 13.
                                      fs::permissions(s, fs::perms::owner_read | fs::perms::owner_exec);
                                      return s;
                                  },
                                  {"self-update skipped", "system error 13", "Permission denied"}},
                      RefusalCase{"FolderGone",
                                  false,
                                  [](const fs::path& s) { return s / "removed"; },
                                  {"self-update skipped", "/removed", "system error 2", "No such file or directory"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace arvenhold::selfupdate
