#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace arvenhold::platform {

// One program start on a system without a shell "open" verb: the program,
// its whole argument vector (argv[0] first) and the directory it runs in.
struct LaunchCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path workingDirectory;

    bool operator==(const LaunchCommand&) const = default;
};

// What the choice of program depends on besides the target text.
struct LaunchFacts {
    std::optional<std::filesystem::path> browserOpener;  // the desktop's "open an address" tool
    std::optional<std::filesystem::path> wine;           // runs Windows programs
    bool hasWindowsHeader = false;                       // the target file begins with "MZ"
    bool hasNativeHeader = false;                        // it begins with an ELF header or "#!"
};

// Decides how `target` is opened:
//  - an http or https address goes to the browser opener;
//  - a file (relative names count from `workingDirectory`, which must be
//    absolute) named "*.sh" runs with /bin/sh;
//  - a native program (an ELF header or "#!") is executed itself, whatever
//    its name: a client built for this system keeps the name game.exe;
//  - a Windows program ("*.exe" or an "MZ" header) runs through Wine;
//  - any other file is executed itself.
// The target only ever becomes one argument, never command text. Returns
// nothing when the target is empty or the needed tool is missing.
std::optional<LaunchCommand> launchCommandFor(const std::string& target, const std::filesystem::path& workingDirectory,
                                              const LaunchFacts& facts);

}  // namespace arvenhold::platform
