#include "app/HelpAndVersion.h"

#include "arvenhold/BuildSettings.h"

#include <string_view>

namespace arvenhold::app {
namespace {

constexpr const char* usageLine = "Usage: Arvenhold [--help | --version]\n";

std::string helpText() {
    return std::string(usageLine) +
           std::string(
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

std::optional<CommandLineAnswer> commandLineAnswer(int argc, const char* const* argv) {
    if (argc < 2) return std::nullopt;
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") return CommandLineAnswer{helpText()};
    if (argc == 2 && argument == "--version")
        return CommandLineAnswer{std::string("Arvenhold ") + build::currentVersion + "\n"};
    const std::string what =
        argument == "--help" || argument == "--version"
            ? std::string(argument) + " takes no further argument"
            : (argument.starts_with("-") ? "unknown option " : "unexpected argument ") + std::string(argument);
    return CommandLineAnswer{"Arvenhold: " + what + "\n" + usageLine, 2, true};
}

}  // namespace arvenhold::app
