/*
 * Compares the upper-cased stem of a file name with a fixed table of device names, so neither case
 * nor an extension hides one.
 */
#include "core/DeviceNames.h"

#include <algorithm>
#include <array>
#include <string>

namespace arvenhold::core {
namespace {

// Upper-case stems, superscript digits in UTF-8.
constexpr std::array<std::string_view, 32> deviceStems = {
    "CON",  "PRN",  "AUX",         "NUL",         "CONIN$",      "CONOUT$",     "COM0",        "COM1",
    "COM2", "COM3", "COM4",        "COM5",        "COM6",        "COM7",        "COM8",        "COM9",
    "LPT0", "LPT1", "LPT2",        "LPT3",        "LPT4",        "LPT5",        "LPT6",        "LPT7",
    "LPT8", "LPT9", "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3",
};

// Changes ASCII letters only, whatever the locale, so the UTF-8 bytes of the superscript digits
// reach the comparison intact.
std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

bool isWindowsDeviceName(std::string_view component) {
    // Cuts at the first dot, not the last: "nul.tar.gz" gives "nul". Blanks before the dot go
    // next, so "com1 .txt" matches COM1.
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    return std::find(deviceStems.begin(), deviceStems.end(), upperAscii(stem)) != deviceStems.end();
}

}  // namespace arvenhold::core
