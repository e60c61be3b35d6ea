/*
 * Builds the CLI11 application that the tools share and turns the outcome of parsing into either
 * "go on" or an exit status. CLI11 reports help, version and bad usage alike by throwing, and
 * parse() tells them apart by the exit code. After bad usage unknownWord() goes through the
 * arguments a second time to find a word that is not known, and nearestName() supplies the
 * suggestion.
 */
#include "tools/common/ToolCommandLine.h"

#include "arvenhold/BuildSettings.h"
#include "platform/Log.h"
#include "tools/common/NearestName.h"

#include <algorithm>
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

// The long option names `command` takes, its option groups' included.
void addLongNames(const CLI::App& command, std::vector<std::string>& names) {
    for (const CLI::Option* option : command.get_options()) {
        for (const auto& name : option->get_lnames()) names.push_back("--" + name);
    }
    // The empty filter selects every subcommand; without an argument the call would list just
    // those met while parsing.
    for (const CLI::App* group : command.get_subcommands({})) {
        // CLI11 keeps an option group as a subcommand without a name. Named ones are commands of
        // their own, whose options do not belong to this one.
        if (group->get_name().empty()) addLongNames(*group, names);
    }
}

// Gives the tail of an error message, for example "; did you mean --verbose?" for "--verbsoe" with
// an empty quote, or an empty text when no name is near.
std::string suggestion(const std::string& typed, const std::vector<std::string>& known, const std::string& quote) {
    const auto near = nearestName(typed, known);
    return near ? "; did you mean " + quote + *near + quote + "?" : "";
}

}  // namespace

// app_ is initialised from the member toolName_, as the parameter has been moved from by then.
// This relies on toolName_ being declared before app_.
ToolCommandLine::ToolCommandLine(std::string toolName, std::string description, std::string synopsis)
    : toolName_(std::move(toolName)), synopsis_(std::move(synopsis)), app_(std::move(description), toolName_) {
    // Commands take over the formatter and help flags when they are added, so these are set here,
    // before the tool can reach app().
    app_.formatter(std::make_shared<SynopsisFormatter>(synopsis_));
    app_.set_version_flag("--version", toolName_ + " " + build::currentVersion, "print the version and exit");
    app_.set_help_flag("-h,--help", "print this help and exit");
    app_.set_help_all_flag("--help-all", "print the help of every command and exit");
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
        // Help and version requests arrive as exceptions with exit code 0; exit() prints their
        // text.
        if (error.get_exit_code() == 0) return app_.exit(error, std::cout, std::cerr);
        const std::string unknown = unknownWord(argc, argv);
        // CLI11's own message is the fallback when every word is known, as with a missing option.
        // The synopsis has to end its own line, since "Run" follows directly.
        std::cerr << toolName_ << ": " << (unknown.empty() ? std::string(error.what()) : unknown) << "\n"
                  << synopsis_ << "Run \"" << toolName_ << " --help\" for more.\n";
        // CLI11 has a different code for each kind of error; callers see this one for all of them.
        return exitUsage;
    }
}

// CLI11 reports a missing required option or command before a word it does
// not know, which hides the typing error behind a misleading complaint.
std::string ToolCommandLine::unknownWord(int argc, const char* const* argv) const {
    std::vector<std::string> commandNames;
    for (const CLI::App* command : app_.get_subcommands({})) {
        if (!command->get_name().empty()) commandNames.push_back(command->get_name());
    }
    const CLI::App* command = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // What follows "--" is operands, even if it begins with a dash.
        if (word == "--") break;
        if (!word.starts_with("-")) {
            // Once a command is found, further bare words may be its operands or the values of
            // options, so they are not judged.
            if (command) continue;
            const auto found = std::find(commandNames.begin(), commandNames.end(), word);
            if (found == commandNames.end())
                return "unknown command \"" + word + "\"" + suggestion(word, commandNames, "\"");
            command = app_.get_subcommand(word);
            continue;
        }
        // Short options are left to CLI11's message.
        if (!word.starts_with("--")) continue;
        // "--name=value" is looked up as "--name"; without a "=" the whole word is taken.
        const std::string name = word.substr(0, word.find('='));
        std::vector<std::string> known;
        // The tool's own options count after a command too, because of fallthrough(); a command's
        // options count only once it has been named.
        addLongNames(app_, known);
        if (command) addLongNames(*command, known);
        if (std::find(known.begin(), known.end(), name) == known.end())
            return "unknown option " + name + suggestion(name, known, "");
    }
    return {};
}

void ToolCommandLine::printHelp() { std::cout << app_.help(); }

CLI::Validator wholeNumberIn(int low, int high) {
    // INT_MAX stands for no upper limit in the message: wholeNumberIn(1) says "of at least 1",
    // wholeNumberIn(1, 8) "from 1 to 8".
    const std::string range = high == INT_MAX ? "of at least " + std::to_string(low)
                                              : "from " + std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            int value = 0;
            // from_chars skips no blanks and takes no plus sign, and reports a number too large
            // for int as an error. For "12x" it stops at the "x", which the comparison of end with
            // the text's end turns down.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
                value > high) {
                return "takes a whole number " + range + ", not \"" + text + "\"";
            }
            // An empty string tells CLI11 that the value is accepted.
            return {};
        },
        "NUMBER");
}

CLI::Validator nonEmpty() {
    return CLI::Validator([](std::string& text) -> std::string { return text.empty() ? "must not be empty" : ""; }, "");
}

}  // namespace arvenhold::tools
