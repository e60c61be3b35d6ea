#include "selfupdate/RestartScript.h"

#include "core/PublishedNames.h"

#include <initializer_list>

namespace arvenhold::selfupdate {
namespace {

std::string withLineEnds(std::initializer_list<std::string> lines, const char* lineEnd) {
    std::string text;
    for (const auto& line : lines) text += line + lineEnd;
    return text;
}

// The wait asks tasklist for the old launcher by id and image name (so that a
// reused id does not hold the script up); its CSV line holds the id in
// quotes, and find wants a quote inside its search text doubled.
std::string windowsBatchText(std::int64_t pid) {
    const std::string id = std::to_string(pid);
    const std::string exe = launcherExecutableName(ScriptFlavor::WindowsBatch);
    return withLineEnds(
        {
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
            "start " + exe,
        },
        "\r\n");
}

std::string posixShellText(std::int64_t pid) {
    const std::string id = std::to_string(pid);
    const std::string exe = launcherExecutableName(ScriptFlavor::PosixShell);
    return withLineEnds(
        {
            "#!/bin/sh",
            "tries=0",
            "while kill -0 " + id + " 2>/dev/null && [ \"$tries\" -lt 600 ]; do",
            "  sleep 0.1",
            "  tries=$((tries + 1))",
            "done",
            "chmod 755 " + std::string(core::successorName) + " && mv -f " + std::string(core::successorName) + " " +
                exe + " || exit 1",
            "./" + exe + " >/dev/null 2>&1 &",
        },
        "\n");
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

std::string restartScriptText(ScriptFlavor flavor, std::int64_t launcherProcessId) {
    return flavor == ScriptFlavor::WindowsBatch ? windowsBatchText(launcherProcessId)
                                                : posixShellText(launcherProcessId);
}

}  // namespace arvenhold::selfupdate
