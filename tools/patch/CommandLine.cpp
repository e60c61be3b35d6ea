#include "tools/patch/CommandLine.h"

#include <charconv>
#include <regex>

namespace arvenhold::patch {

const char* const usageText =
    "usage: arvenhold-patch check (--quick | --full) --server N --dir DIR\n"
    "                             [--download-host HOST[:PORT]] [--custom-list-host HOST[:PORT]]\n"
    "                             [--language 0|1] [--trust-root ROOTKEY.pub]\n"
    "       arvenhold-patch digest FILE...\n"
    "\n"
    "check   brings the client directory DIR of server N (1-4) up to date from its patch list;\n"
    "        --quick checks the critical files only, --full every listed file.\n"
    "digest  prints the MD5 digest text of each FILE, as the patch lists carry it.\n"
    "\n"
    "        --trust-root trusts the release manifests under this root key instead of the built-in one.\n"
    "\n"
    "exit status of check: 0 updated or up to date, 1 failed, 2 bad usage, 3 cancelled (Ctrl-C)\n";

namespace {

std::optional<int> parseIntegerIn(const std::string& text, int low, int high) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// A host name or address with an optional port: nothing that could change
// what the request line or the URL means.
bool isHostAndPort(const std::string& text) {
    static const std::regex pattern(R"(([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?)");
    return std::regex_match(text, pattern);
}

Command parseCheck(const std::vector<std::string>& args) {
    CheckOptions options;
    bool kindGiven = false;
    bool serverGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--quick" || option == "--full") {
            if (kindGiven) return UsageError{"give one of --quick and --full"};
            kindGiven = true;
            options.quickCheck = option == "--quick";
            continue;
        }
        if (i + 1 >= args.size()) return UsageError{"unknown option or missing value: " + option};
        const std::string& value = args[++i];
        if (option == "--server") {
            auto server = parseIntegerIn(value, 1, 4);
            if (!server) return UsageError{"--server takes a number from 1 to 4"};
            options.server = *server;
            serverGiven = true;
        } else if (option == "--dir") {
            if (value.empty()) return UsageError{"--dir takes a directory"};
            options.directory = value;
        } else if (option == "--download-host" || option == "--custom-list-host") {
            if (!isHostAndPort(value)) return UsageError{option + " takes HOST or HOST:PORT"};
            (option == "--download-host" ? options.downloadHost : options.customListHost) = value;
        } else if (option == "--trust-root") {
            options.trustRootFile = value;
        } else if (option == "--language") {
            auto language = parseIntegerIn(value, 0, 1);
            if (!language) return UsageError{"--language takes 0 (Russian) or 1 (English)"};
            options.language = *language;
        } else {
            return UsageError{"unknown option: " + option};
        }
    }
    if (!kindGiven) return UsageError{"give one of --quick and --full"};
    if (!serverGiven) return UsageError{"--server is required"};
    if (options.directory.empty()) return UsageError{"--dir is required"};
    return options;
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError{"no command given"};
    if (args[0] == "--help" || args[0] == "-h") return HelpRequest{};
    if (args[0] == "check") return parseCheck(args);
    if (args[0] == "digest") {
        if (args.size() < 2) return UsageError{"digest needs at least one file"};
        return DigestOptions{{args.begin() + 1, args.end()}};
    }
    return UsageError{"unknown command: " + args[0]};
}

}  // namespace arvenhold::patch
