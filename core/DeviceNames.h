#pragma once

#include <string_view>

namespace arvenhold::core {

// True when Windows opens a device instead of a file for this one path
// component: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 and COM or
// LPT with a superscript 1, 2 or 3 (UTF-8), in any letter case, whatever
// follows the first dot and with blanks before it ignored ("nul .txt",
// "com\u00B9.log"). The one rule for both the launcher's paths and the
// publisher's names. Any thread.
bool isWindowsDeviceName(std::string_view component);

}  // namespace arvenhold::core
