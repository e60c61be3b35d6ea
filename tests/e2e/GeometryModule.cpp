// Writes the Python module that the player's session test takes the window
// geometry from, so the test clicks and looks where the layout really puts
// each control. Run by the build: GeometryModule OUTPUT_FILE.
#include "core/ServerList.h"
#include "skin/SkinGeometry.h"

#include <cstdio>
#include <string>

namespace {

namespace g = arvenhold::skin::geometry;

// Gives a Python tuple with the size and not the far corner: QRect(10, 20, 30, 40) becomes "(10,
// 20, 30, 40)".
std::string tuple(QRect r) {
    return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
           std::to_string(r.height()) + ")";
}

// Calls the given layout function for each tab. Tabs count from 1 but Python lists from 0, so tab
// 1 is found at index 0.
std::string tabList(QRect (*place)(int)) {
    std::string list = "[";
    for (int tab = 1; tab <= arvenhold::core::maxServerNumber; ++tab) list += (tab > 1 ? ", " : "") + tuple(place(tab));
    return list + "]";
}

std::string moduleText() {
    // The string comes before the assignments because Python takes only a module's first statement
    // as its docstring.
    std::string text =
        "\"\"\"The launcher's window geometry (x, y, width, height), generated from skin/SkinGeometry.h.\"\"\"\n";
    // Values are pasted in unquoted, so each must already be a valid Python expression. The names
    // are what the session test refers to and must change together with it.
    auto line = [&text](const char* name, const std::string& value) {
        text += std::string(name) + " = " + value + "\n";
    };
    // A size has no position, so it is written as a pair and not through tuple().
    line("WINDOW_SIZE",
         "(" + std::to_string(g::windowSize.width()) + ", " + std::to_string(g::windowSize.height()) + ")");
    line("PROGRESS_BAR_WIDTH", std::to_string(g::progressBarWidth));
    line("FULL_CHECK", tuple(g::fullCheckButton));
    line("QUICK_CHECK", tuple(g::quickCheckButton));
    line("START", tuple(g::startButton));
    line("SETTINGS", tuple(g::settingsIcon));
    line("CLOSE", tuple(g::closeIcon));
    line("ENGLISH", tuple(g::englishFlag));
    line("RUSSIAN", tuple(g::russianFlag));
    line("STATUS", tuple(g::statusLabel));
    line("FILE_BAR", tuple(g::fileProgress));
    line("TOTAL_BAR", tuple(g::totalProgress));
    line("SERVER_TABS", tabList(g::serverTab));
    line("SERVER_NAMES", tabList(g::serverNameLabel));
    line("BROWSE", tuple(g::settingsBrowseButton));
    line("APPLY", tuple(g::settingsApplyButton));
    line("ERROR_OK", tuple(g::errorOkButton));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage returns 2, and a file that cannot be opened or written returns 1, so the build
    // can tell them apart.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string text = moduleText();
    const bool written = std::fputs(text.c_str(), out) >= 0;
    // Output is buffered, so a full disk may show up only when fclose flushes. fclose stands first
    // in the condition so that the file is closed even after a failed write.
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
