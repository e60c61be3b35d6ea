#include "core/DeviceNames.h"

#include <gtest/gtest.h>

#include <string>

namespace arvenhold::core {
namespace {

// Every name Windows turns into a device, whatever the case, the extension
// or blanks before it; and near misses that are plain files.
TEST(DeviceNames, HoldsTheWholeListAndNothingElse) {
    const char* devices[] = {
        "CON",      "prn",  "Aux",  "nul.txt",     "NUL .tar.gz", "CONIN$",          "conout$.log",  "COM0",
        "com9.dat", "LPT0", "lpt5", "COM\xC2\xB9", "com\xC2\xB2", "LPT\xC2\xB3.txt", "lpt\xC2\xB9 ",
    };
    for (const char* name : devices) EXPECT_TRUE(isWindowsDeviceName(name)) << name;
    const char* files[] = {
        "CONSOLE",         "com10", "LPT",  "nul_file", "conin", "CONOUT", "COM\xC2\xB4",
        "COM\xE2\x81\xB4", ".nul",  "xCON", "",         "COM 1", "CON$",   "AUX1",
    };
    for (const char* name : files) EXPECT_FALSE(isWindowsDeviceName(name)) << name;
}

}  // namespace
}  // namespace arvenhold::core
