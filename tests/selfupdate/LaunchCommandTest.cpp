/*
 * Checks which program and arguments launchCommandFor picks for a target, given the client folder
 * and the facts about the system. Each LaunchCase becomes one parameterized test that compares the
 * whole result, where an empty optional means that there is no command.
 */
#include "platform/LaunchCommand.h"

#include <gtest/gtest.h>

namespace arvenhold::platform {
namespace {

// The blank shows that a joined path stays one argument, as in "/games/client one/Installer.sh".
const std::filesystem::path client = "/games/client one";
const LaunchFacts desktop{"/usr/bin/xdg-open", "/usr/bin/wine", false};
// Without an opener and wine, web addresses and Windows programs give no command, while scripts
// and native programs still do.
const LaunchFacts bare{std::nullopt, std::nullopt, false};

struct LaunchCase {
    const char* name;
    std::string target;
    LaunchFacts facts;
    std::optional<LaunchCommand> expected;

    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the
    // struct's bytes.
    friend void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.name; }
};

class LaunchCommandTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchCommandTest, ChoosesProgramAndArguments) {
    EXPECT_EQ(launchCommandFor(GetParam().target, client, GetParam().facts), GetParam().expected);
}

// Puts the client folder in as the third field, even for the absolute target /opt/game/run.
LaunchCommand command(std::filesystem::path program, std::vector<std::string> arguments) {
    return LaunchCommand{std::move(program), std::move(arguments), client};
}

// The arguments begin with argv[0]: a short name such as "sh" or "wine", but the full path for a
// native program. The name alone does not decide: system/game.exe runs directly when the fourth
// fact is true, and "game" goes through wine when the third is.
INSTANTIATE_TEST_SUITE_P(
    Targets, LaunchCommandTest,
    ::testing::Values(
        LaunchCase{"HttpsAddress", "https://example.org/news?a=1&b=$(id)", desktop,
                   command("/usr/bin/xdg-open", {"xdg-open", "https://example.org/news?a=1&b=$(id)"})},
        LaunchCase{"SchemeInCapitals", "HTTP://example.org", desktop,
                   command("/usr/bin/xdg-open", {"xdg-open", "HTTP://example.org"})},
        LaunchCase{"AddressWithoutOpener", "https://example.org", bare, std::nullopt},
        LaunchCase{"RestartScript", "Installer.sh", bare, command("/bin/sh", {"sh", "/games/client one/Installer.sh"})},
        LaunchCase{"GameThroughWine", "system/game.exe", desktop,
                   command("/usr/bin/wine", {"wine", "/games/client one/system/game.exe"})},
        LaunchCase{"ExeNameInCapitals", "GAME.EXE", desktop,
                   command("/usr/bin/wine", {"wine", "/games/client one/GAME.EXE"})},
        LaunchCase{"WindowsHeaderWithoutExeName", "game", LaunchFacts{std::nullopt, "/opt/wine/bin/wine", true},
                   command("/opt/wine/bin/wine", {"wine", "/games/client one/game"})},
        LaunchCase{"WindowsProgramWithoutWine", "system/game.exe", bare, std::nullopt},
        LaunchCase{"NativeProgramNamedExe", "system/game.exe", LaunchFacts{std::nullopt, "/usr/bin/wine", false, true},
                   command("/games/client one/system/game.exe", {"/games/client one/system/game.exe"})},
        LaunchCase{"NativeProgram", "bin/game", desktop,
                   command("/games/client one/bin/game", {"/games/client one/bin/game"})},
        LaunchCase{"AbsoluteTarget", "/opt/game/run", desktop, command("/opt/game/run", {"/opt/game/run"})},
        // Text that a shell would act on stays one file name.
        LaunchCase{"ShellTextInName", "x; rm -rf ~ #.sh", bare,
                   command("/bin/sh", {"sh", "/games/client one/x; rm -rf ~ #.sh"})},
        LaunchCase{"OptionLikeName", "-rf", bare, command("/games/client one/-rf", {"/games/client one/-rf"})},
        LaunchCase{"Empty", "", desktop, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace arvenhold::platform
