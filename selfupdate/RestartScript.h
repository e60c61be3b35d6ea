#pragma once

#include <cstdint>
#include <string>

namespace arvenhold::selfupdate {

// The two kinds of restart script: a batch file for Windows, a POSIX shell
// script elsewhere.
enum class ScriptFlavor { WindowsBatch, PosixShell };

// The flavour of the system this launcher was built for.
ScriptFlavor nativeScriptFlavor();

// "Installer.bat" or "Installer.sh".
std::string restartScriptName(ScriptFlavor flavor);
// "Arvenhold.exe" or "Arvenhold".
std::string launcherExecutableName(ScriptFlavor flavor);

// The text of the restart script. It works in the directory it is started
// in, which must be the one that holds the launcher: no path goes through
// the shell, so no byte of a directory name can change what it touches. It
// waits until the process `launcherProcessId` (the old launcher) has ended, for at most a minute, and then deletes the
// old executable, renames the successor into its place and starts it without waiting. The batch file has CR LF line
// ends and its last three lines are exactly "del Arvenhold.exe", "rename new_version.new Arvenhold.exe" and "start
// Arvenhold.exe"; the shell script does the same with rm, mv (plus the executable bit) and a background start.
std::string restartScriptText(ScriptFlavor flavor, std::int64_t launcherProcessId);

}  // namespace arvenhold::selfupdate
