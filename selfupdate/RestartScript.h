#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// in, which must be the one that holds the launcher: no path of that
// directory goes through the shell, so no byte of its name can change what it
// touches. It waits until the process `launcherProcessId` (the old launcher)
// has ended, for at most a minute, and then moves the successor over the old
// executable in one step, so that there is never a moment without a
// launcher, and starts it without waiting. When the move fails the old
// launcher stays and nothing is started (a started old launcher would fetch
// the successor and hand over again). The batch file has CR LF line ends and
// moves with "move /Y new_version.new Arvenhold.exe"; the shell script sets
// the executable bit, moves with mv -f and starts in the background.
//
// `startDirectory` empty: the successor starts in the script's directory
// ("start Arvenhold.exe", "./Arvenhold"). Otherwise it is the successor's
// working directory, as the bytes the script holds (the console code page on
// Windows, the name's bytes elsewhere), quoted in the script, which starts
// the successor by its full name there (start /D on Windows, cd on POSIX);
// when the directory cannot be entered nothing is started. Throws std::invalid_argument when
// `startDirectory` is not empty and scriptCanCarry refuses it.
std::string restartScriptText(ScriptFlavor flavor, std::int64_t launcherProcessId,
                              std::string_view startDirectory = {});

// Whether `directory` can stand in the restart script as one quoted word:
// not empty, no line break or NUL, and on Windows no control character and
// no double quote.
bool scriptCanCarry(ScriptFlavor flavor, std::string_view directory);

}  // namespace arvenhold::selfupdate
