/*
 * Turns the arguments into one of three results: the options of a check, the options of a digest,
 * or the exit status of a command line already answered. Options are bound by reference to local
 * structs that the parse fills, and validators refuse or rewrite a value before it is stored. The
 * flags for the kind of check and for delta, and the two optional strings, wait in a holding
 * struct and are copied over once the parse has succeeded.
 */
#include "tools/patch/CommandLine.h"

#include "core/TransferRate.h"
#include "tools/common/ToolCommandLine.h"

#include <regex>

namespace arvenhold::patch {
namespace {

const char* const synopsis =
    "usage: arvenhold-patch check (--quick | --full) --server N --dir DIR\n"
    "                             [--download-host HOST[:PORT]] [--custom-list-host HOST[:PORT]]\n"
    "                             [--language 0|1] [--limit-rate RATE] [--stall-timeout SECONDS]\n"
    "                             [--min-rate RATE] [--trust-root ROOTKEY.pub]\n"
    "                             [--dry-run] [--no-delta]\n"
    "       arvenhold-patch digest FILE...\n"
    "       arvenhold-patch --help | --version\n";

const char* const exitStatuses =
    "Exit status of check: 0 updated or up to date, 1 failed, 2 bad usage, 3 cancelled (Ctrl-C).\n"
    "Exit status of digest: 0 every file read, 1 a file could not be read, 2 bad usage.";

// A host name or address with an optional port: nothing that could change
// what the request line or the URL means.
CLI::Validator hostAndPort() {
    // CLI11 takes an empty result as accepted and other text as the error message. The pattern
    // must match the whole value: "[::1]:8080" passes, "a/b" fails on its slash, and a bare "::1"
    // fails because an IPv6 address needs brackets.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // Compiled once, at the first value checked, and shared by the options that use this
            // validator.
            static const std::regex pattern(
                R"(([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?)");
            return std::regex_match(text, pattern) ? "" : "takes HOST or HOST:PORT, not \"" + text + "\"";
        },
        "HOST[:PORT]");
}

// A rate such as "5M" turned into bytes per second.
CLI::Validator transferRate() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const auto rate = core::parseTransferRate(text);
            if (!rate) return "takes bytes per second with an optional K, M or G, not \"" + text + "\"";
            // Rewritten in place, so that the conversion to the 64-bit field sees plain digits and
            // no suffix.
            text = std::to_string(*rate);
            return "";
        },
        "RATE");
}

// The check's options; the optional hosts are copied once given.
struct CheckArguments {
    // Filled directly by the parse, except for quickCheck, delta, customListHost and
    // trustRootFile, which checkOptionsOf() sets.
    CheckOptions options;
    bool quick = false;
    // Only gives --full a target: the choice is read from `quick`, since a parsed check has
    // exactly one of the two.
    bool full = false;
    bool noDelta = false;
    std::string customListHost;
    std::string trustRootFile;
};

// The options keep references into `check`, so it must stay alive and in place until the parse is
// over. The returned command belongs to `app`.
CLI::App* addCheck(CLI::App& app, CheckArguments& check) {
    CLI::App* command =
        app.add_subcommand("check", "bring the client folder DIR of server N up to date from its patch list");
    CLI::Option_group* kind = command->add_option_group("kind of check");
    kind->add_flag("--quick", check.quick, "check the critical files only");
    kind->add_flag("--full", check.full, "check every listed file");
    // Neither flag, or both at once, is bad usage, so no kind of check is ever assumed.
    kind->require_option(1);
    command->add_option("--server", check.options.server, "the server, 1 to 4")
        ->required()
        ->check(tools::wholeNumberIn(1, 4));
    command->add_option("--dir", check.options.directory, "the client folder (created if missing)")
        ->required()
        ->check(tools::nonEmpty());
    // Each occurrence takes one value and TakeAll keeps them in order: "--download-host a
    // --download-host b" gives {a, b}. Without expected(1) a vector option would also take the
    // bare words after its first value.
    command
        ->add_option("--download-host", check.options.downloadHosts,
                     "where the patch lists are served; again for each mirror, tried in order")
        ->check(hostAndPort())
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command->add_option("--limit-rate", check.options.maxBytesPerSecond, "cap the download rate (bytes/s, K, M, G)")
        ->transform(transferRate());
    command
        ->add_option("--stall-timeout", check.options.stallTimeoutSeconds,
                     "retry a transfer that brings no byte for this long (default 30)")
        ->check(tools::wholeNumberIn(1, 3600));
    // transform() puts its validator ahead of those added by check(), so the range is tested on
    // the converted number: from 0 to 2^30 = 1073741824 bytes per second.
    command
        ->add_option("--min-rate", check.options.minBytesPerSecond,
                     "try the next host when a transfer brings less than this over 30 s (default 1K; 0 for none)")
        ->transform(transferRate())
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{1} << 30));
    command
        ->add_option("--custom-list-host", check.customListHost,
                     "where the custom lists are served (default: the first --download-host)")
        ->check(hostAndPort());
    command
        ->add_option("--trust-root", check.trustRootFile,
                     "trust the release manifests under this root key instead of the built-in one")
        ->check(CLI::ExistingFile);
    command->add_flag("--dry-run", check.options.dryRun,
                      "report the files and bytes the check would fetch (by delta and whole), changing nothing");
    command->add_flag("--no-delta", check.noDelta,
                      "fetch every outdated file whole, never only the chunks its old copy lacks");
    command->add_option("--language", check.options.language, "0 Russian, 1 English (default) status texts")
        ->check(tools::wholeNumberIn(0, 1));
    return command;
}

// Call it once, after a successful parse, because the options are moved out of `check`.
CheckOptions checkOptionsOf(CheckArguments& check, const CLI::App& command) {
    check.options.quickCheck = check.quick;
    check.options.delta = !check.noDelta;
    // count() tells an option that was given from one left out, which then keeps its optional
    // empty.
    if (command.count("--custom-list-host") > 0) check.options.customListHost = check.customListHost;
    if (command.count("--trust-root") > 0) check.options.trustRootFile = check.trustRootFile;
    return std::move(check.options);
}

}  // namespace

Command parseCommandLine(int argc, const char* const* argv) {
    tools::ToolCommandLine line("arvenhold-patch", "Brings a game client folder up to date from its download host.",
                                synopsis);
    CLI::App& app = line.app();
    app.footer(exitStatuses);

    CheckArguments check;
    const CLI::App* checkCommand = addCheck(app, check);
    DigestOptions digest;
    CLI::App* digestCommand =
        app.add_subcommand("digest", "print the MD5 digest text of each FILE, as the patch lists carry it");
    digestCommand->add_option("FILE", digest.files, "a file to digest")->required();

    // Help, version and bad usage leave here, before the options are used: a failed parse may have
    // filled them only in part.
    if (auto answered = line.parse(argc, argv)) return Answered{*answered};
    // A subcommand tests true once it has been parsed. Only check is asked; what remains is
    // returned as a digest.
    if (*checkCommand) return checkOptionsOf(check, *checkCommand);
    return digest;
}

}  // namespace arvenhold::patch
