#pragma once

#include <CLI/CLI.hpp>

#include <climits>
#include <optional>
#include <string>

namespace arvenhold::tools {

// The exit status of every tool after bad usage.
inline constexpr int exitUsage = 2;

// A tool's command line on CLI11. The tool adds its commands and options to
// `app()`; every tool has --help, --version (the version text the build was
// configured with) and --verbose (the log's lines on stderr), also after a
// command's name. Main thread only, before any worker starts.
class ToolCommandLine {
public:
    // `synopsis` starts with "usage: " and heads --help and every usage error.
    ToolCommandLine(std::string toolName, std::string description, std::string synopsis);

    CLI::App& app() { return app_; }

    // Nothing when a command is to run. Otherwise the command line has been
    // answered and this is the tool's exit status: 0 after --help and
    // --version (printed on stdout), exitUsage after bad usage ("TOOL: what
    // was wrong" and the synopsis on stderr).
    std::optional<int> parse(int argc, const char* const* argv);

    // Prints the help of the whole tool on stdout.
    void printHelp();

private:
    // "unknown command ..." or "unknown option ..." with the near name it
    // may have meant, for the first word the tool does not know; empty when
    // it knows them all.
    std::string unknownWord(int argc, const char* const* argv) const;

    std::string toolName_;
    std::string synopsis_;
    CLI::App app_;
};

// Checks of option values.
// A whole decimal number from `low` to `high`; no sign, blanks, fraction or
// other base.
CLI::Validator wholeNumberIn(int low = 0, int high = INT_MAX);
// Any text but the empty one.
CLI::Validator nonEmpty();

}  // namespace arvenhold::tools
