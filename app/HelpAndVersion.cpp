/*
 * Answers the two informational command lines with finished text and leaves printing and exiting
 * to the caller. An empty optional means that the launcher should start normally.
 */
#include "app/HelpAndVersion.h"

#include "arvenhold/BuildSettings.h"

#include <string_view>

namespace arvenhold::app {
namespace {

std::string helpText() {
    // The literal becomes a std::string first so that the hosts from the build settings can be
    // appended with +.
    return std::string(
               "Usage: Arvenhold [--help | --version]\n"
               "The Arvenhold game launcher: keeps the game client of each server current\n"
               "and starts the game. Started without arguments it opens its window; it\n"
               "reads no other argument.\n"
               "\n"
               "  --help       print this help and exit\n"
               "  --version    print the launcher's version and exit\n"
               "\n"
               "Built for the download host ") +
           build::downloadHost + " and the web host " + build::webHost +
           ";\na file Arvenhold.ini beside the executable may name others.\n";
}

}  // namespace

std::optional<std::string> helpOrVersionText(int argc, const char* const* argv) {
    // argc counts the program name too: "--help" alone gives 2, while "--help --version" gives 3
    // and so no text.
    if (argc != 2) return std::nullopt;
    const std::string_view argument = argv[1];
    if (argument == "--help") return helpText();
    if (argument == "--version") return std::string("Arvenhold ") + build::currentVersion + "\n";
    return std::nullopt;
}

}  // namespace arvenhold::app
