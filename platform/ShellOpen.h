#pragma once

#include <filesystem>
#include <string>

namespace arvenhold::platform {

// The launcher's one way of handing a file or an address to the system, as a
// double click would: an http or https address opens in the default web
// browser; a program starts as a process of its own with `workingDirectory`
// as its working directory (a relative `target` counts from there).
//  - Windows: the shell verb "open" in a normal window.
//  - Elsewhere: addresses through xdg-open, "*.sh" scripts through /bin/sh,
//    Windows programs through Wine when it is installed, other files
//    executed themselves; the process is detached from the launcher.
// The target never becomes part of a command line, so no text in it can
// change what runs. Returns whether the start succeeded.
bool openWithShell(const std::string& target, const std::filesystem::path& workingDirectory);

}  // namespace arvenhold::platform
