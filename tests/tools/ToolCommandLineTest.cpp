// What the command lines of arvenhold-patch and arvenhold-publish answer
// before any work: help, version, bad usage, and --verbose.
#include "arvenhold/BuildSettings.h"
#include "tests/common/TempDir.h"
#include "tests/update/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arvenhold::tools {
namespace {

using arvenhold::testing::ChildProcess;
using arvenhold::testing::TempDir;

// Both paths reach execve as they stand, which searches no PATH, so each must name the program
// file itself, absolute or relative to the directory the test runs in.
const std::string patchTool = ARVENHOLD_PATCH_TOOL;
const std::string publishTool = ARVENHOLD_PUBLISH_TOOL;

// One command line and what it must answer. argv[0] is also the program that is run. exitStatus is
// compared with ChildProcess::wait(), which gives 127 when the program could not be started and
// 128 plus the signal when one ended it, so neither can pass for the 0, 1 or 2 expected here.
struct Answer {
    std::vector<std::string> argv;
    int exitStatus;
    std::string inStdout;  // "" when stdout must stay empty
    std::string inStderr;  // "" when stderr must stay empty
};

// A text that is given only has to occur somewhere in its stream. The empty text needs the branch
// of its own, as find("") matches any output at position 0 and would prove nothing.
void expectAnswer(const Answer& expected) {
    ChildProcess child(expected.argv);
    const std::string what = ::testing::PrintToString(expected.argv);
    // The wait comes first because out() and err() read the capture files as they are at that
    // moment; before the child has ended they could be empty or cut short.
    EXPECT_EQ(child.wait(), expected.exitStatus) << what;
    if (expected.inStdout.empty()) {
        EXPECT_EQ(child.out(), "") << what;
    } else {
        EXPECT_NE(child.out().find(expected.inStdout), std::string::npos) << what << "\n" << child.out();
    }
    if (expected.inStderr.empty()) {
        EXPECT_EQ(child.err(), "") << what;
    } else {
        EXPECT_NE(child.err().find(expected.inStderr), std::string::npos) << what << "\n" << child.err();
    }
}

TEST(ToolCommandLine, HelpAndVersionAnswerOnStdoutWithZero) {
    // The leading space and the newline pin both ends of the version: for 1.2 the text sought is
    // "arvenhold-patch 1.2\n", which an output of "arvenhold-patch 1.2.3\n" does not contain.
    const std::string version = std::string(" ") + build::currentVersion + "\n";
    const std::vector<Answer> answers = {
        {{patchTool, "--help"}, 0, "usage: arvenhold-patch check (--quick | --full)", ""},
        {{patchTool, "-h"}, 0, "Exit status of check: 0 updated", ""},
        {{patchTool, "check", "--help"}, 0, "--custom-list-host", ""},
        {{patchTool, "--version"}, 0, "arvenhold-patch" + version, ""},
        {{publishTool, "--help"}, 0, "usage: arvenhold-publish build --server N", ""},
        {{publishTool, "help"}, 0, "arvenhold-publish serve OUT_DIR", ""},
        {{publishTool, "release", "--help"}, 0, "the successor's version text", ""},
        {{publishTool, "--version"}, 0, "arvenhold-publish" + version, ""},
        // The manual pages are made from --help-all: every command's options.
        {{publishTool, "--help-all"}, 0, "--successor-key", ""},
        {{publishTool, "--help-all"}, 0, "--dry-run", ""},
        {{patchTool, "--help-all"}, 0, "--trust-root", ""},
    };
    for (const auto& answer : answers) expectAnswer(answer);
}

// Every refusal names what was wrong and shows the synopsis; nothing runs.
TEST(ToolCommandLine, BadUsageExitsWithTwo) {
    TempDir scratch;
    // Only the path is formed here and nothing creates it, which the check after the loop rests
    // on. All rows share it, so that check shows that some command wrote, not which one.
    const std::string out = (scratch.path() / "out").string();
    // Status 2 is kept apart from the 1 of a command that ran and failed. Several rows sit just
    // past a limit: port 65536 is one more than 16 bits hold, and "+1" is a number that strtol
    // would read as 1.
    const std::vector<Answer> answers = {
        {{patchTool, "--frobnicate"}, 2, "", "usage: arvenhold-patch"},
        {{patchTool, "check", "--full", "--server", "1", "--dir", ""}, 2, "", "--dir: must not be empty"},
        {{patchTool, "check", "--full", "--server", "+1", "--dir", out}, 2, "", "from 1 to 4, not \"+1\""},
        {{publishTool}, 2, "", "usage: arvenhold-publish"},
        {{publishTool, "frobnicate"}, 2, "", "usage: arvenhold-publish"},
        {{publishTool, "build", "--server", "5", "client", out}, 2, "", "--server"},
        {{publishTool, "build", "--server", "1", "client"}, 2, "", "OUT_DIR"},
        {{publishTool, "build", "--server", "1", "--jobs", "0", "client", out}, 2, "", "--jobs"},
        {{publishTool, "build", "--server", "1", "--colour", "client", out}, 2, "", "--colour"},
        {{publishTool, "servers", out, "2", "a", "b", "c"}, 2, "", "NAMES"},
        {{publishTool, "servers", out, "two", "a", "b", "c", "d"}, 2, "", "COUNT"},
        {{publishTool, "version", out}, 2, "", "TEXT"},
        {{publishTool, "custom-lists", out, "a", "b", "c", "d"}, 2, "", "usage: arvenhold-publish"},
        {{publishTool, "keygen"}, 2, "", "KEYFILE"},
        {{publishTool, "release", out, "successor", "--key", "k"}, 2, "", "--version"},
        {{publishTool, "serve", out, "--port", "65536"}, 2, "", "--port"},
        {{publishTool, "servers", out, "5", "a", "b", "c", "d"}, 2, "", "COUNT"},
        // A mistyped word is named, with the word it was likely meant to be,
        // even where a required option or command is missing as well.
        {{patchTool, "check", "--full", "--sever", "1", "--dir", out},
         2,
         "",
         "unknown option --sever; did you mean --server?"},
        {{patchTool, "check", "--full", "--server=1", "--dri=" + out},
         2,
         "",
         "unknown option --dri; did you mean --dir?"},
        {{publishTool, "biuld", "--server", "1", "client", out},
         2,
         "",
         "unknown command \"biuld\"; did you mean \"build\"?"},
        {{publishTool, "frobnicate"}, 2, "", "unknown command \"frobnicate\"\n"},
        {{publishTool, "--verbose", "serve", out, "--prot", "1"}, 2, "", "unknown option --prot; did you mean --port?"},
    };
    for (const auto& answer : answers) expectAnswer(answer);
    // expectAnswer has waited for each child, so none is still running that could create the path
    // after this look.
    EXPECT_FALSE(std::filesystem::exists(out)) << "a refused command wrote";
}

// --verbose, before or after the command's name, puts the log's lines on
// stderr: a caught failure with its file and system error.
TEST(ToolCommandLine, VerboseLogsCaughtFailuresOnStderr) {
    TempDir scratch;
    // Nothing creates this path, so opening it fails with ENOENT, whose number is 2: the "system
    // error 2" sought below.
    const std::string missing = (scratch.path() / "missing").string();
    const std::vector<Answer> answers = {
        {{patchTool, "digest", "--verbose", missing}, 1, "", "error ["},
        {{patchTool, "--verbose", "digest", missing}, 1, "", "digest failed; file " + missing + "; system error 2"},
        {{publishTool, "serve", missing, "--verbose"}, 1, "", "serve failed; " + missing + " is not a folder"},
    };
    for (const auto& answer : answers) expectAnswer(answer);

    // The same failure without the flag still exits with 1 but logs no "failed;" line.
    // expectAnswer cannot say this, as it asks either for a text or for an empty stderr, and a
    // plain message is allowed here.
    ChildProcess quiet({patchTool, "digest", missing});
    EXPECT_EQ(quiet.wait(), 1);
    EXPECT_EQ(quiet.err().find("failed;"), std::string::npos) << quiet.err();
}

}  // namespace
}  // namespace arvenhold::tools
