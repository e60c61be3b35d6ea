#include "selfupdate/InstallDirectory.h"

#include "platform/ExecutableLocation.h"
#include "platform/Log.h"
#include "platform/ScriptPath.h"
#include "platform/Utf8Path.h"
#include "selfupdate/RestartScript.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace arvenhold::selfupdate {

namespace fs = std::filesystem;

fs::path launcherDirectory() {
    try {
        return platform::executableDirectory();
    } catch (const std::exception&) {
        // This overload returns an empty path on failure instead of throwing.
        std::error_code ignored;
        return fs::current_path(ignored);
    }
}

void removeLeftoverRestartScript(const fs::path& directory) {
    fs::path script = directory / restartScriptName(nativeScriptFlavor());
    std::error_code error;
    // The status is that of the entry itself, so a symbolic link is removed and not what it points
    // to. A directory of that name stays.
    auto kind = fs::symlink_status(script, error).type();
    if (kind == fs::file_type::regular || kind == fs::file_type::symlink) fs::remove(script, error);
}

namespace {

// `startDirectory` as the script holds it; empty when the successor stays in
// `directory`.
std::string scriptStartDirectory(ScriptFlavor flavor, const fs::path& directory, const fs::path& startDirectory) {
    if (startDirectory.empty()) return {};
    std::error_code error;
    if (fs::equivalent(startDirectory, directory, error)) return {};
    const std::optional<std::string> bytes = platform::scriptBytesOfPath(startDirectory);
    if (startDirectory.is_absolute() && bytes && scriptCanCarry(flavor, *bytes)) return *bytes;
    platform::logLine(platform::LogLevel::Warning, "the restart script cannot carry the working directory " +
                                                       platform::utf8FromPath(startDirectory) +
                                                       "; the new launcher starts in its own folder " +
                                                       platform::utf8FromPath(directory));
    return {};
}

}  // namespace

fs::path writeRestartScript(const fs::path& directory, std::int64_t launcherProcessId, const fs::path& startDirectory) {
    ScriptFlavor flavor = nativeScriptFlavor();
    fs::path script = directory / restartScriptName(flavor);
    const std::string startIn = scriptStartDirectory(flavor, directory, startDirectory);
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << restartScriptText(flavor, launcherProcessId, startIn);
        out.close();
        if (!out) throw std::runtime_error("the restart script could not be written");
    }
    std::error_code error;
    fs::permissions(script,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    error);
    if (error && flavor == ScriptFlavor::PosixShell)
        throw std::runtime_error("the restart script could not be made executable");
    return script;
}

}  // namespace arvenhold::selfupdate
