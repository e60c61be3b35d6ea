#pragma once

#include <optional>
#include <string>

namespace arvenhold::app {

// The launcher's answer to its command line when it is not to open its
// window: exactly "--help" or "--version" prints on standard output and exits
// with 0; any other argument is refused with what was wrong and the usage
// line on standard error and exit status 2, instead of a window that would
// silently ignore it. Nothing when there is no argument: the launcher opens
// its window. Called by the entry before anything else starts; never fails.
struct CommandLineAnswer {
    std::string text;
    int exitStatus = 0;
    bool onStandardError = false;
};

std::optional<CommandLineAnswer> commandLineAnswer(int argc, const char* const* argv);

}  // namespace arvenhold::app
