#pragma once

#include <string>

namespace arvenhold::dialogs {

// The process's current directory (the selected server's client directory)
// as UTF-8 text in native form.
std::string currentDirectoryText();

// Makes the folder named by the UTF-8 text the current directory. Returns
// false, leaving the current directory as it was, when the text is empty or
// names nothing that can be entered.
bool enterDirectory(const std::string& path);

}  // namespace arvenhold::dialogs
