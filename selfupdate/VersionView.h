#pragma once

#include <filesystem>
#include <string>

namespace arvenhold::selfupdate {

// The parts of the main window that the version check changes or calls.
// Every call is made on the main thread. The window implements it; tests
// record the calls.
class VersionView {
public:
    virtual ~VersionView() = default;

    // The status line.
    virtual void setStatusText(const std::string& text) = 0;
    // Bar widths in pixels, 0 to 398.
    virtual void setFileProgressWidth(float width) = 0;
    virtual void setTotalProgressWidth(float width) = 0;
    // Hands a file to the system's shell (the window's OpenUoF, which uses
    // platform::openWithShell); returns whether it started.
    virtual bool openUoF(const std::string& target, const std::filesystem::path& workingDirectory) = 0;
    // Closes the main window, which ends the program.
    virtual void closeMainWindow() = 0;
    // The window's showError: opens the error dialog when the server list
    // could not be fetched at start-up.
    virtual void showError() = 0;
};

}  // namespace arvenhold::selfupdate
