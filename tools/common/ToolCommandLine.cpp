/*
 * Gives the tools one command line on top of CLI11: shared options, a mandatory command and
 * uniform error messages. The constructor sets up app_; parse() then returns nothing when the tool
 * should go on, or the exit code to end with. The validators at the end return an empty string to
 * accept a value and the error message to refuse it.
 */
#include "tools/common/ToolCommandLine.h"

#include "arvenhold/BuildSettings.h"
#include "platform/Log.h"

#include <charconv>
#include <iostream>
#include <memory>

namespace arvenhold::tools {
namespace {

// Heads every help with the tool's own synopsis instead of CLI11's
// generated "Usage:" line.
class SynopsisFormatter final : public CLI::Formatter {
public:
    explicit SynopsisFormatter(std::string synopsis) : synopsis_(std::move(synopsis)) {}
    std::string make_usage(const CLI::App*, std::string) const override { return synopsis_; }

private:
    std::string synopsis_;
};

}  // namespace

// app_ is built from the member toolName_, as the parameter has been moved from; toolName_ must
// therefore be declared before app_.
ToolCommandLine::ToolCommandLine(std::string toolName, std::string description, std::string synopsis)
    : toolName_(std::move(toolName)), synopsis_(std::move(synopsis)), app_(std::move(description), toolName_) {
    app_.formatter(std::make_shared<SynopsisFormatter>(synopsis_));
    app_.set_version_flag("--version", toolName_ + " " + build::currentVersion, "print the version and exit");
    app_.set_help_flag("-h,--help", "print this help and exit");
    app_.add_flag_callback(
        "--verbose", [] { platform::logToStderr(true); }, "write the log's lines on stderr");
    // Commands added later inherit this: the options above are also taken
    // after a command's name.
    app_.fallthrough();
    app_.require_subcommand(1);
}

std::optional<int> ToolCommandLine::parse(int argc, const char* const* argv) {
    try {
        app_.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help and --version as exceptions too, with exit code 0; exit() prints
        // their text on stdout.
        if (error.get_exit_code() == 0) return app_.exit(error, std::cout, std::cerr);
        // synopsis_ is printed as it stands, so it must end with its own line break.
        std::cerr << toolName_ << ": " << error.what() << "\n"
                  << synopsis_ << "Run \"" << toolName_ << " --help\" for more.\n";
        return exitUsage;
    }
}

void ToolCommandLine::printHelp() { std::cout << app_.help(); }

CLI::Validator wholeNumberIn(int low, int high) {
    const std::string range = high == INT_MAX ? "of at least " + std::to_string(low)
                                              : "from " + std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            int value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be used up: "12abc" stops at the "a" and is refused. So are
            // "+5", as from_chars takes no plus sign, and numbers too large for int. Both bounds
            // are themselves allowed.
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
                value > high) {
                return "takes a whole number " + range + ", not \"" + text + "\"";
            }
            return {};
        },
        "NUMBER");
}

CLI::Validator nonEmpty() {
    return CLI::Validator([](std::string& text) -> std::string { return text.empty() ? "must not be empty" : ""; }, "");
}

}  // namespace arvenhold::tools
