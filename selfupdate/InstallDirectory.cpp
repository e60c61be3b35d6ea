/*
 * Finds the launcher's directory and writes or removes the restart script there. Both operations
 * build the file name from the native flavor, so a script written by one run is found by the
 * clean-up of a later one.
 */
#include "selfupdate/InstallDirectory.h"

#include "platform/ExecutableLocation.h"
#include "selfupdate/RestartScript.h"

#include <fstream>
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

fs::path writeRestartScript(const fs::path& directory, std::int64_t launcherProcessId) {
    ScriptFlavor flavor = nativeScriptFlavor();
    fs::path script = directory / restartScriptName(flavor);
    {
        // Binary mode keeps the line ends as generated; text mode on Windows would turn \r\n into
        // \r\r\n.
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << restartScriptText(flavor, launcherProcessId);
        // Closing flushes the buffer, so the test below also catches an error of the last write.
        out.close();
        if (!out) throw std::runtime_error("the restart script could not be written");
    }
    std::error_code error;
    fs::permissions(script,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    error);
    // A batch file runs without an executable bit, so the failure matters for the shell script
    // alone.
    if (error && flavor == ScriptFlavor::PosixShell)
        throw std::runtime_error("the restart script could not be made executable");
    return script;
}

}  // namespace arvenhold::selfupdate
