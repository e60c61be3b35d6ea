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
// waits until the process `launcherProcessId` (the old launcher) has ended, for at most a minute, and then moves the
// successor over the old executable in one step, so that there is never a moment without a launcher, and starts it
// without waiting. When the move fails the old launcher stays and nothing is started (a started old launcher would
// fetch the successor and hand over again). The batch file has CR LF line ends and ends with "move /Y new_version.new
// Arvenhold.exe" and "start Arvenhold.exe"; the shell script sets the executable bit, moves with mv -f and starts in
// the background.
std::string restartScriptText(ScriptFlavor flavor, std::int64_t launcherProcessId);

}  // namespace arvenhold::selfupdate
