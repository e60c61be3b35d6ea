#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace arvenhold::patch {

struct CheckOptions {
    bool quickCheck = false;
    int server = 0;
    std::string directory;
    std::optional<std::string> downloadHost;
    std::optional<std::string> customListHost;
    // --trust-root FILE.pub: trust this root key instead of the built-in one.
    std::optional<std::string> trustRootFile;
    int language = 1;
};

struct DigestOptions {
    std::vector<std::string> files;
};

struct HelpRequest {};

// Bad usage, with what was wrong.
struct UsageError {
    std::string message;
};

using Command = std::variant<CheckOptions, DigestOptions, HelpRequest, UsageError>;

// The arguments after the program name.
Command parseCommandLine(const std::vector<std::string>& args);

extern const char* const usageText;

}  // namespace arvenhold::patch
