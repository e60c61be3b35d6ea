#include "selfupdate/RestartScript.h"

#include "core/PublishedNames.h"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace arvenhold::selfupdate {
namespace {

std::string withLineEnds(const std::vector<std::string>& lines, const char* lineEnd) {
    std::string text;
    for (const auto& line : lines) text += line + lineEnd;
    return text;
}

// A quoted word of the batch file: percent signs doubled, since cmd expands
// them even inside quotes; delayed expansion (the "!" in a name) is switched
// off by the script itself. A final backslash would escape the closing quote
// for start's own argument parsing, so "C:\" becomes "C:\.".
std::string batchQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) quoted += c == '%' ? std::string("%%") : std::string(1, c);
    if (text.ends_with('\\')) quoted += '.';
    return quoted + "\"";
}

// A quoted word of the shell script: single quotes carry every byte but the
// single quote itself, which closes, is escaped and reopens.
std::string shellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The wait asks tasklist for the old launcher by id and image name (so that a
// reused id does not hold the script up); its CSV line holds the id in
// quotes, and find wants a quote inside its search text doubled.
//
// The successor starts by its full name: start /D may look for a bare name
// in the new working directory, which may hold a program of that name. %~dp0
// is the script's own folder, with its separator. A directory that cannot be
// entered makes start fail, and nothing starts. (cd with || is no help: Wine's
// cmd reports neither its success nor its failure there.)
std::string windowsBatchText(std::int64_t pid, std::string_view startDirectory) {
    const std::string id = std::to_string(pid);
    const std::string exe = launcherExecutableName(ScriptFlavor::WindowsBatch);
    std::vector<std::string> start = {"start " + exe};
    if (!startDirectory.empty())
        start = {"setlocal DisableDelayedExpansion",
                 "start \"\" /D " + batchQuoted(startDirectory) + " \"%~dp0" + exe + "\""};
    std::vector<std::string> lines{
        "@echo off",
        "set /a tries=0",
        ":wait",
        "tasklist /FI \"PID eq " + id + "\" /FI \"IMAGENAME eq " + exe + "\" /FO CSV /NH | find \"\"\"" + id +
            "\"\"\" >NUL || goto ready",
        "set /a tries+=1",
        "if %tries% geq 60 goto ready",
        "timeout /t 1 /nobreak >NUL",
        "goto wait",
        ":ready",
        "move /Y " + std::string(core::successorName) + " " + exe + " >NUL || exit /b 1",
    };
    lines.insert(lines.end(), start.begin(), start.end());
    return withLineEnds(lines, "\r\n");
}

// After the change of directory $OLDPWD is the script's own folder, which
// holds the successor.
std::string posixShellText(std::int64_t pid, std::string_view startDirectory) {
    const std::string id = std::to_string(pid);
    const std::string exe = launcherExecutableName(ScriptFlavor::PosixShell);
    std::vector<std::string> start = {"./" + exe + " >/dev/null 2>&1 &"};
    if (!startDirectory.empty())
        start = {"cd " + shellQuoted(startDirectory) + " || exit 1", "\"$OLDPWD/" + exe + "\" >/dev/null 2>&1 &"};
    std::vector<std::string> lines{
        "#!/bin/sh",
        "tries=0",
        "while kill -0 " + id + " 2>/dev/null && [ \"$tries\" -lt 600 ]; do",
        "  sleep 0.1",
        "  tries=$((tries + 1))",
        "done",
        "chmod 755 " + std::string(core::successorName) + " && mv -f " + std::string(core::successorName) + " " + exe +
            " || exit 1",
    };
    lines.insert(lines.end(), start.begin(), start.end());
    return withLineEnds(lines, "\n");
}

}  // namespace

ScriptFlavor nativeScriptFlavor() {
#ifdef _WIN32
    return ScriptFlavor::WindowsBatch;
#else
    return ScriptFlavor::PosixShell;
#endif
}

std::string restartScriptName(ScriptFlavor flavor) {
    return flavor == ScriptFlavor::WindowsBatch ? "Installer.bat" : "Installer.sh";
}

std::string launcherExecutableName(ScriptFlavor flavor) {
    return flavor == ScriptFlavor::WindowsBatch ? "Arvenhold.exe" : "Arvenhold";
}

bool scriptCanCarry(ScriptFlavor flavor, std::string_view directory) {
    if (directory.empty()) return false;
    for (unsigned char c : directory) {
        if (c == '\0' || c == '\n' || c == '\r') return false;
        // No Windows name holds a control character or a double quote; cmd
        // has no way to carry a double quote inside a quoted word.
        if (flavor == ScriptFlavor::WindowsBatch && (c < 0x20 || c == '"')) return false;
    }
    return true;
}

std::string restartScriptText(ScriptFlavor flavor, std::int64_t launcherProcessId, std::string_view startDirectory) {
    if (!startDirectory.empty() && !scriptCanCarry(flavor, startDirectory))
        throw std::invalid_argument("the restart script cannot carry the start directory");
    return flavor == ScriptFlavor::WindowsBatch ? windowsBatchText(launcherProcessId, startDirectory)
                                                : posixShellText(launcherProcessId, startDirectory);
}

}  // namespace arvenhold::selfupdate
