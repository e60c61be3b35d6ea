/*
 * Checks the restart scripts at three levels. The text tests compare the generated batch and shell
 * lines, above all how a start directory is quoted or refused. The file tests write a script into
 * a temporary folder and look at its content, permission bits and removal. The run tests hand the
 * script to /bin/sh: a prepared folder holds small shell scripts as old launcher and successor,
 * which leave marker files that tell what ran and in which directory. The process id given to
 * those scripts belongs either to a child still sleeping or to one already reaped.
 */
#include "selfupdate/InstallDirectory.h"
#include "selfupdate/RestartScript.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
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

// Splits on lineEnd and drops the separators. After "a\r\nb\r\n" start stands at 6, the size of
// the text; for "a\r\nb" it stops at 3 of 4, so the check fails and "b" is missing from the
// result. lineEnd must not be empty, or start would stop moving and the loop would not end.
std::vector<std::string> linesOf(const std::string& text, const std::string& lineEnd) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(lineEnd, start)) != std::string::npos; start = end + lineEnd.size())
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return lines;
}

TEST(RestartScriptText, BatchFileWaitsForTheProcessThenReplacesInOneStepAndStarts) {
    const std::string text = restartScriptText(ScriptFlavor::WindowsBatch, 4242);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "every line ends with CR LF";
    EXPECT_EQ(text.find("\n\r"), std::string::npos);
    const auto lines = linesOf(text, "\r\n");
    ASSERT_GE(lines.size(), 3u);
    // The move comes before the start, and a failed move leaves the script with 1, so a failed
    // replace starts nothing.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{":ready", "move /Y new_version.new Arvenhold.exe >NUL || exit /b 1",
                                        "start Arvenhold.exe"}));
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
    // Both chmod and mv must succeed: a failure of either one reaches `|| exit 1` and ends the
    // script before the start line. The closing & puts the launcher in the background, so the
    // script ends without waiting for it.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"chmod 755 new_version.new && mv -f new_version.new Arvenhold || exit 1",
                                        "./Arvenhold >/dev/null 2>&1 &"}));
}

// Names the quoting must carry unchanged into the script: each script line
// reads back as the directory itself.
TEST(RestartScriptText, TheSuccessorStartsInTheGivenDirectoryQuoted) {
    const struct {
        const char* name;
        std::string directory;
        std::string batchLine;  // after "start "" /D "
        std::string shellLine;  // after "cd "
    } cases[] = {
        {"blanks", "C:/Users/Ann Lee/My  Games ", "\"C:/Users/Ann Lee/My  Games \"", "'C:/Users/Ann Lee/My  Games '"},
        {"percent", "/g/100% %PATH% done%", "\"/g/100%% %%PATH%% done%%\"", "'/g/100% %PATH% done%'"},
        {"ampersand and pipes", "/g/a&b|c<d>e^f(g)", "\"/g/a&b|c<d>e^f(g)\"", "'/g/a&b|c<d>e^f(g)'"},
        {"single quotes", "/g/it's 'here'", "\"/g/it's 'here'\"", "'/g/it'\\''s '\\''here'\\'''"},
        {"dollar and backquote", "/g/$HOME/$(id)/`id`!x", "\"/g/$HOME/$(id)/`id`!x\"", "'/g/$HOME/$(id)/`id`!x'"},
        {"non-ASCII", "/g/Spi\xC3\xA9le \xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0",
         "\"/g/Spi\xC3\xA9le \xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0\"",
         "'/g/Spi\xC3\xA9le \xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0'"},
        {"trailing separator", "C:\\", "\"C:\\.\"", "'C:\\'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto batch = linesOf(restartScriptText(ScriptFlavor::WindowsBatch, 4242, c.directory), "\r\n");
        ASSERT_GE(batch.size(), 3u);
        // start reads a quoted first argument as a window title, so an empty one has to stand
        // before /D. %~dp0 is the folder of the batch file, which makes the launcher's path
        // independent of the directory that /D selects. With delayed expansion off, a ! in the
        // name stays as it is.
        EXPECT_EQ(std::vector<std::string>(batch.end() - 3, batch.end()),
                  (std::vector<std::string>{"move /Y new_version.new Arvenhold.exe >NUL || exit /b 1",
                                            "setlocal DisableDelayedExpansion",
                                            "start \"\" /D " + c.batchLine + " \"%~dp0Arvenhold.exe\""}));
        const auto shell = linesOf(restartScriptText(ScriptFlavor::PosixShell, 4242, c.directory), "\n");
        ASSERT_GE(shell.size(), 3u);
        // After the cd the launcher is no longer in the current directory, so it is called through
        // $OLDPWD, which cd sets to the directory it left. This works only when the script was
        // started in the install folder.
        EXPECT_EQ(
            std::vector<std::string>(shell.end() - 3, shell.end()),
            (std::vector<std::string>{"chmod 755 new_version.new && mv -f new_version.new Arvenhold || exit 1",
                                      "cd " + c.shellLine + " || exit 1", "\"$OLDPWD/Arvenhold\" >/dev/null 2>&1 &"}));
    }
}

TEST(RestartScriptText, DirectoriesTheScriptCannotCarryAreRefused) {
    // Line breaks and NUL are refused for both scripts. A double quote, a tab and an escape
    // character are refused for the batch file alone, since the shell's single quotes take them
    // literally. The NUL case passes the length 11, as a string built from the literal alone would
    // stop after the 8 characters before the NUL.
    const struct {
        const char* name;
        std::string directory;
        bool batch;
        bool shell;
    } cases[] = {
        {"plain", "/games/one", true, true},
        {"empty", "", false, false},
        {"line feed", "/games/one\n/two", false, false},
        {"trailing line feed", "/games/one\n", false, false},
        {"carriage return", "/games/one\r", false, false},
        {"NUL", std::string("/games/o\0ne", 11), false, false},
        {"double quote", "/games/\"one\"", false, true},
        {"tab", "/games/o\tne", false, true},
        {"escape", "/games/o\x1bne", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scriptCanCarry(ScriptFlavor::WindowsBatch, c.directory), c.batch);
        EXPECT_EQ(scriptCanCarry(ScriptFlavor::PosixShell, c.directory), c.shell);
        if (!c.directory.empty() && !c.batch)
            EXPECT_THROW(restartScriptText(ScriptFlavor::WindowsBatch, 1, c.directory), std::invalid_argument);
        if (!c.directory.empty() && !c.shell)
            EXPECT_THROW(restartScriptText(ScriptFlavor::PosixShell, 1, c.directory), std::invalid_argument);
    }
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

    // An empty directory is the telling case, because std::filesystem::remove would delete it just
    // as it deletes a file.
    fs::create_directory(dir.path() / "Installer.sh");
    removeLeftoverRestartScript(dir.path());
    EXPECT_TRUE(fs::is_directory(dir.path() / "Installer.sh"));
    removeLeftoverRestartScript(dir.path() / "gone");  // nothing there: no failure
}

// The script keeps the successor in its own folder when the start directory
// is that folder (the launcher sits in its game folder), and, with a warning,
// when the directory cannot be carried or is not absolute.
TEST(RestartScriptFile, AStartDirectoryTheScriptCannotUseKeepsTheOwnFolder) {
    testing::TempDir dir("install");
    const fs::path elsewhere = dir.path() / "games";
    fs::create_directory(elsewhere);
    const std::string ownFolderText = restartScriptText(ScriptFlavor::PosixShell, 77);
    // The third case names the folder through games/.., which has to be recognized although the
    // paths differ as text. The relative case names a folder that does exist below the install
    // folder, and still gives the own-folder script.
    const struct {
        const char* name;
        fs::path startDirectory;
        std::string text;
    } cases[] = {
        {"none", {}, ownFolderText},
        {"the own folder", dir.path(), ownFolderText},
        {"the own folder by another name", dir.path() / "games" / "..", ownFolderText},
        {"line break", dir.path() / "a\nb", ownFolderText},
        {"relative", "games", ownFolderText},
        {"elsewhere", elsewhere, restartScriptText(ScriptFlavor::PosixShell, 77, elsewhere.string())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = writeRestartScript(dir.path(), 77, c.startDirectory);
        EXPECT_EQ(testing::readFile(script), c.text);
    }
}

// Runs a program in `directory` (the test's own when empty) and returns its
// id; the caller reaps it.
pid_t spawn(const std::vector<std::string>& arguments, const fs::path& directory = {}) {
    std::vector<char*> argv;
    // argv borrows the characters of `arguments`, which outlives the call. The cast only serves
    // the parameter type; posix_spawn does not write through it.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Applies to the child alone; the test process keeps its own working directory.
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = -1;
    // argv[0] is taken as a path without a search in PATH, so callers pass full names such as
    // /bin/sh. Errors come back as the return value, not in errno, and pid is not to be relied on
    // then, hence the -1.
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// The id of a process that has ended and been reaped, -1 when none started.
pid_t endedProcess() {
    const pid_t pid = spawn({"/bin/true"});
    // Until it is reaped, an ended child still holds its id, and the script's kill -0 would go on
    // finding it.
    if (pid > 0) waitpid(pid, nullptr, 0);
    return pid;
}

// Asks at least once, even with a limit of 0, then again about every 10 ms. The condition is
// tested before the clock, so one that comes true during the last sleep still counts.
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
// script started in its directory by its full path, the successor with no
// executable bit.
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
    // The sleeper is a child of this process, so after its end it stays a zombie, which kill -0
    // still reports as existing. A thread has to reap it while the main thread waits for the
    // script, or the script would keep finding it.
    std::thread reaper([&] {
        waitpid(oldLauncher, nullptr, 0);
        oldLauncherEnded = std::chrono::steady_clock::now().time_since_epoch().count();
    });

    const auto started = std::chrono::steady_clock::now();
    const fs::path script = writeRestartScript(dir.path(), oldLauncher);
    pid_t runner = spawn({"/bin/sh", script.string()}, dir.path());
    ASSERT_GT(runner, 0);
    int status = 0;
    waitpid(runner, &status, 0);
    const auto scriptEnded = std::chrono::steady_clock::now();
    reaper.join();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The sleep lasts 500 ms but began before `started` was taken; the limit of 400 ms allows for
    // that.
    EXPECT_GE(scriptEnded - started, 400ms) << "the script did not wait for the old launcher";
    EXPECT_GE(scriptEnded.time_since_epoch().count(), oldLauncherEnded.load());
    EXPECT_EQ(testing::readFile(old), successor);
    EXPECT_FALSE(fs::exists(dir.path() / "new_version.new"));
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    // The script's end says nothing about the launcher, which runs in the background. The wait is
    // for the newline rather than for the file, because the shell creates ran-new before pwd
    // writes into it.
    ASSERT_TRUE(eventually([&] { return testing::readFile(dir.path() / "ran-new").ends_with("\n"); }))
        << "the successor did not run";
    std::string ranIn = testing::readFile(dir.path() / "ran-new");
    ranIn.pop_back();
    // Compares the directories themselves, not their spelling, so a temporary folder reached
    // through a symbolic link matches too.
    EXPECT_TRUE(fs::equivalent(ranIn, dir.path())) << ranIn;
    EXPECT_FALSE(fs::exists(dir.path() / "ran-old"));
}

// A successor that cannot be moved into place (here it is gone) leaves the
// old launcher where it was, and nothing is started.
TEST(RestartScriptRun, AReplaceThatFailsKeepsTheOldLauncher) {
    testing::TempDir dir;
    const fs::path old = dir.path() / "Arvenhold";
    testing::writeFile(old, "#!/bin/sh\ntouch ran-old\n");
    fs::permissions(old, static_cast<fs::perms>(0755));
    // With an id that is already free the script has nothing to wait for and goes straight to the
    // replace step.
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);

    const fs::path script = writeRestartScript(dir.path(), ended);
    pid_t runner = spawn({"/bin/sh", script.string()}, dir.path());
    ASSERT_GT(runner, 0);
    int status = 0;
    waitpid(runner, &status, 0);

    // chmod already fails on the absent file, so mv is skipped and `|| exit 1` sets the status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    EXPECT_EQ(testing::readFile(old), "#!/bin/sh\ntouch ran-old\n");
    // A launcher started by mistake would run in the background, so it gets time to leave its mark
    // before the absence is checked.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(dir.path() / "ran-old")) << "the old launcher was started";
}

// Directory names that a path round trip through the shell would change: the
// script replaces the launcher in the directory it was started in and
// nowhere else, however that directory is named. Beside it stands a decoy
// folder with what the changed name would lead to.
TEST(RestartScriptRun, AwkwardDirectoryNamesLeadNowhereElse) {
    // A decoy is where a careless step would end up: $(...) strips trailing newlines and turns
    // "game\n" into "game", and an unquoted "my game  dir " splits and leaves "my" as its first
    // word. In the command substitution case the two touch commands would betray themselves by
    // creating files.
    const struct {
        const char* name;
        std::string directory;
        std::string decoy;
    } cases[] = {
        {"trailing newline", "game\n", "game"},  {"spaces", "my game  dir ", "my"},
        {"quotes", "it's \"the\" game", "it's"}, {"command substitution", "$(touch hacked)`touch hacked2`", "decoy"},
        {"leading dash", "-game", "game"},
    };
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir parent;
        const fs::path home = parent.path() / c.directory;
        const fs::path decoy = parent.path() / c.decoy;
        for (const fs::path& dir : {home, decoy}) {
            testing::writeFile(dir / "Arvenhold", "#!/bin/sh\n");
            testing::writeFile(dir / "new_version.new", "#!/bin/sh\npwd > ran-new\n");
        }
        // Replaces the successor written in the loop, so that the decoy's leaves a mark of its own
        // if it runs.
        testing::writeFile(decoy / "new_version.new", "#!/bin/sh\ntouch unsigned-ran\n");

        const fs::path script = writeRestartScript(home, ended);
        pid_t runner = spawn({"/bin/sh", script.string()}, home);
        ASSERT_GT(runner, 0);
        int status = 0;
        waitpid(runner, &status, 0);

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(testing::readFile(home / "Arvenhold"), "#!/bin/sh\npwd > ran-new\n");
        EXPECT_TRUE(eventually([&] { return fs::exists(home / "ran-new"); })) << "the successor did not run";
        EXPECT_EQ(testing::readFile(decoy / "Arvenhold"), "#!/bin/sh\n");
        EXPECT_TRUE(fs::exists(decoy / "new_version.new"));
        EXPECT_FALSE(fs::exists(decoy / "unsigned-ran"));
        for (const fs::path& dir : {parent.path(), home})
            for (const char* touched : {"hacked", "hacked2"}) EXPECT_FALSE(fs::exists(dir / touched));
        std::string ranIn = testing::readFile(home / "ran-new");
        if (!ranIn.empty()) ranIn.pop_back();
        EXPECT_TRUE(fs::equivalent(ranIn, home)) << ranIn;
    }
}

// A launcher installed apart hands over from its own folder, started from
// somewhere else: the successor runs in that somewhere else, however it is
// named. A name the script cannot carry starts it in its own folder.
TEST(RestartScriptRun, TheSuccessorStartsInTheOldLaunchersWorkingDirectory) {
    const struct {
        const char* name;
        std::string startDirectory;
        bool carried;
    } cases[] = {
        {"blanks", "my  games ", true},
        {"percent and ampersand", "100% & more", true},
        {"quotes", "it's \"the\" game", true},
        {"command substitution", "$(touch hacked)`touch hacked2`$HOME", true},
        {"non-ASCII", "Spi\xC3\xA9le \xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0", true},
        {"line break", "games\n", false},
    };
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir parent;
        const fs::path install = parent.path() / "install";
        const fs::path start = parent.path() / c.startDirectory;
        // An absolute path, so the record is found wherever the successor starts; its content then
        // tells the directory.
        const fs::path record = parent.path() / "ran-new";
        fs::create_directories(start);
        testing::writeFile(install / "Arvenhold", "#!/bin/sh\n");
        testing::writeFile(install / "new_version.new", "#!/bin/sh\npwd > '" + record.string() + "'\n");
        // A program of the launcher's name in the start directory is not the
        // one that runs.
        testing::writeFile(start / "Arvenhold", "#!/bin/sh\ntouch '" + (parent.path() / "wrong-one").string() + "'\n");
        // Executable, so that a script calling ./Arvenhold after the cd would really run it;
        // otherwise the check for wrong-one could pass by accident.
        fs::permissions(start / "Arvenhold", static_cast<fs::perms>(0755));

        const fs::path script = writeRestartScript(install, ended, start);
        pid_t runner = spawn({"/bin/sh", script.string()}, install);
        ASSERT_GT(runner, 0);
        int status = 0;
        waitpid(runner, &status, 0);

        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(eventually([&] { return testing::readFile(record).ends_with("\n"); }))
            << "the successor did not run";
        std::string ranIn = testing::readFile(record);
        ranIn.pop_back();
        // A name with a line break falls back to the install folder: "games\n" exists, but the
        // script does not go there.
        EXPECT_TRUE(fs::equivalent(ranIn, c.carried ? start : install)) << ranIn;
        EXPECT_FALSE(fs::exists(parent.path() / "wrong-one"));
        for (const fs::path& dir : {parent.path(), install, start})
            for (const char* touched : {"hacked", "hacked2"}) EXPECT_FALSE(fs::exists(dir / touched));
    }
}

}  // namespace
}  // namespace arvenhold::selfupdate
