#include "platform/LaunchCommand.h"

#include <algorithm>
#include <cctype>

namespace arvenhold::platform {
namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isWebAddress(const std::string& target) {
    std::string lower = lowerCase(target.substr(0, 8));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

std::optional<LaunchCommand> through(const std::optional<std::filesystem::path>& tool, const std::string& argument,
                                     const std::filesystem::path& workingDirectory) {
    if (!tool) return std::nullopt;
    return LaunchCommand{*tool, {tool->filename().string(), argument}, workingDirectory};
}

}  // namespace

std::optional<LaunchCommand> launchCommandFor(const std::string& target, const std::filesystem::path& workingDirectory,
                                              const LaunchFacts& facts) {
    if (target.empty()) return std::nullopt;
    if (isWebAddress(target)) return through(facts.browserOpener, target, workingDirectory);

    // An absolute target replaces the directory; a relative one is joined to
    // it. Either way the file becomes an absolute path, so a name that begins
    // with "-" cannot pass for an option.
    std::filesystem::path file = workingDirectory / target;
    std::string extension = lowerCase(file.extension().string());
    if (extension == ".sh") return LaunchCommand{"/bin/sh", {"sh", file.string()}, workingDirectory};
    if (facts.hasNativeHeader) return LaunchCommand{file, {file.string()}, workingDirectory};
    if (extension == ".exe" || facts.hasWindowsHeader) return through(facts.wine, file.string(), workingDirectory);
    return LaunchCommand{file, {file.string()}, workingDirectory};
}

}  // namespace arvenhold::platform
