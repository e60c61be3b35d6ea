#include "selfupdate/InstallDirectory.h"
#include "selfupdate/RestartScript.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace arvenhold::selfupdate {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> linesOf(const std::string& text, const std::string& lineEnd) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(lineEnd, start)) != std::string::npos; start = end + lineEnd.size())
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return lines;
}

TEST(RestartScriptText, BatchFileWaitsForTheProcessThenKeepsTheThreeLines) {
    const std::string text = restartScriptText(ScriptFlavor::WindowsBatch, 4242);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "every line ends with CR LF";
    EXPECT_EQ(text.find("\n\r"), std::string::npos);
    const auto lines = linesOf(text, "\r\n");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"del Arvenhold.exe", "rename new_version.new Arvenhold.exe",
                                        "start Arvenhold.exe"}));
    EXPECT_EQ(lines[lines.size() - 4], ":ready");
    EXPECT_NE(text.find("tasklist /FI \"PID eq 4242\""), std::string::npos);
    EXPECT_NE(text.find("timeout /t 1"), std::string::npos);
    for (const auto& line : lines)
        for (unsigned char c : line) EXPECT_LT(c, 0x80) << "plain ASCII reads the same in every ANSI code page";
}

TEST(RestartScriptText, ShellScriptWaitsForTheProcessThenReplacesAndStarts) {
    const std::string text = restartScriptText(ScriptFlavor::PosixShell, 4242);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const auto lines = linesOf(text, "\n");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "#!/bin/sh");
    EXPECT_NE(text.find("kill -0 4242"), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"rm -f Arvenhold", "mv new_version.new Arvenhold", "chmod 755 Arvenhold",
                                        "./Arvenhold >/dev/null 2>&1 &"}));
}

TEST(RestartScriptText, NamesFollowTheSystem) {
    EXPECT_EQ(restartScriptName(ScriptFlavor::WindowsBatch), "Installer.bat");
    EXPECT_EQ(restartScriptName(ScriptFlavor::PosixShell), "Installer.sh");
    EXPECT_EQ(launcherExecutableName(ScriptFlavor::WindowsBatch), "Arvenhold.exe");
    EXPECT_EQ(launcherExecutableName(ScriptFlavor::PosixShell), "Arvenhold");
}

TEST(RestartScriptFile, IsWrittenExecutableAndReplacesAnOlderOne) {
    testing::TempDir dir;
    testing::writeFile(dir.path() / "Installer.sh", "an older, longer script that must not survive in part\n");
    const fs::path script = writeRestartScript(dir.path(), 77);
    EXPECT_EQ(script, dir.path() / "Installer.sh");
    EXPECT_EQ(testing::readFile(script), restartScriptText(ScriptFlavor::PosixShell, 77));
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
}

TEST(RestartScriptFile, WritingIntoAMissingDirectoryFails) {
    testing::TempDir dir;
    EXPECT_THROW(writeRestartScript(dir.path() / "gone", 77), std::runtime_error);
}

TEST(RestartScriptFile, LeftoverRemovalTakesOnlyTheScriptFile) {
    testing::TempDir dir;
    testing::writeFile(dir.path() / "Installer.sh", "#!/bin/sh\n");
    testing::writeFile(dir.path() / "Arvenhold", "launcher");
    removeLeftoverRestartScript(dir.path());
    EXPECT_FALSE(fs::exists(dir.path() / "Installer.sh"));
    EXPECT_TRUE(fs::exists(dir.path() / "Arvenhold"));

    fs::create_directory(dir.path() / "Installer.sh");
    removeLeftoverRestartScript(dir.path());
    EXPECT_TRUE(fs::is_directory(dir.path() / "Installer.sh"));
    removeLeftoverRestartScript(dir.path() / "gone");  // nothing there: no failure
}

// Runs a program and returns its id; the caller reaps it.
pid_t spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The whole hand-over on this system: an old launcher still running, the
// script started from another directory, the successor with no executable bit.
TEST(RestartScriptRun, WaitsForTheOldLauncherThenReplacesAndStartsTheSuccessor) {
    testing::TempDir dir("install dir with 'quotes' and $HOME");
    const fs::path old = dir.path() / "Arvenhold";
    testing::writeFile(old, "#!/bin/sh\necho old > ran-old\n");
    fs::permissions(old, static_cast<fs::perms>(0755));
    const std::string successor = "#!/bin/sh\npwd > ran-new\n";
    testing::writeFile(dir.path() / "new_version.new", successor);
    fs::permissions(dir.path() / "new_version.new", static_cast<fs::perms>(0644));

    pid_t oldLauncher = spawn({"/bin/sleep", "0.5"});
    ASSERT_GT(oldLauncher, 0);
    std::atomic<std::chrono::steady_clock::time_point::rep> oldLauncherEnded{0};
    std::thread reaper([&] {
        waitpid(oldLauncher, nullptr, 0);
        oldLauncherEnded = std::chrono::steady_clock::now().time_since_epoch().count();
    });

    const auto started = std::chrono::steady_clock::now();
    const fs::path script = writeRestartScript(dir.path(), oldLauncher);
    pid_t runner = spawn({"/bin/sh", script.string()});
    ASSERT_GT(runner, 0);
    int status = 0;
    waitpid(runner, &status, 0);
    const auto scriptEnded = std::chrono::steady_clock::now();
    reaper.join();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GE(scriptEnded - started, 400ms) << "the script did not wait for the old launcher";
    EXPECT_GE(scriptEnded.time_since_epoch().count(), oldLauncherEnded.load());
    EXPECT_EQ(testing::readFile(old), successor);
    EXPECT_FALSE(fs::exists(dir.path() / "new_version.new"));
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    ASSERT_TRUE(eventually([&] { return testing::readFile(dir.path() / "ran-new").ends_with("\n"); }))
        << "the successor did not run";
    std::string ranIn = testing::readFile(dir.path() / "ran-new");
    ranIn.pop_back();
    EXPECT_TRUE(fs::equivalent(ranIn, dir.path())) << ranIn;
    EXPECT_FALSE(fs::exists(dir.path() / "ran-old"));
}

}  // namespace
}  // namespace arvenhold::selfupdate
