// The launcher's entry: the main window, then the settings dialog and the
// error dialog it owns, then the event loop. The command line is not read,
// apart from a lone --help or --version, which prints and exits; any other
// argument is refused with the usage line.
#include "app/HelpAndVersion.h"
#include "app/LauncherDialogs.h"
#include "app/MainForm.h"
#include "app/QtSettingsStore.h"
#include "app/ServiceSettingsFile.h"
#include "platform/DataFolder.h"
#include "platform/ExecutableLocation.h"
#include "platform/Log.h"
#include "platform/QtMainThread.h"
#include "platform/ShellOpen.h"
#include "skin/SkinPictures.h"

#include <QApplication>
#include <QScreen>

#include <cstdint>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace arvenhold;

// The support desk's log, capped so that it never grows without bound.
constexpr std::uintmax_t logCapBytes = 1024 * 1024;

void startLog() {
    std::error_code ignored;
    std::filesystem::create_directories(platform::logFolder(), ignored);
    platform::logToFile(platform::logFolder() / "arvenhold.log", logCapBytes);
}

// Chromium refuses to start its sandbox as root (a kiosk or a test machine
// under Xvfb); only then is the sandbox turned off.
void allowBrowserAsRoot() {
#ifndef _WIN32
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

// Where the client of a server without a stored folder goes: the working
// directory for a launcher started in its own (game) folder, else a folder
// of its own below the user's data folder.
core::ClientFolderRules clientFolderRules(const std::filesystem::path& workingDirectory) {
    std::filesystem::path executableFolder;
    try {
        executableFolder = platform::executableDirectory();
    } catch (const std::exception&) {
        platform::logCurrentException("finding the launcher's folder");
    }
    return core::clientFolderRules(workingDirectory, executableFolder,
                                   platform::homeFolder().value_or(std::filesystem::path()),
                                   platform::userDataFolder().value_or(std::filesystem::path()));
}

app::MainFormServices launcherServices(platform::MainThread& mainThread) {
    app::MainFormServices services;
    services.mainThread = &mainThread;
    const auto settingsFiles = app::serviceSettingsFiles();
    services.hosts = app::applyServiceSettingsFiles(core::ServiceHosts::fromBuild(), settingsFiles);
    services.maxDownloadBytesPerSecond = app::maxDownloadRate(settingsFiles);
    services.openStore = [] { return app::QtSettingsStore::openUserStore(); };
    services.shellOpen = platform::openWithShell;
    std::error_code error;
    services.startDirectory = std::filesystem::current_path(error);
    services.clientFolders = clientFolderRules(services.startDirectory);
    return services;
}

void centreOnScreen(QWidget& window) {
    if (QScreen* screen = window.screen()) window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answer = app::commandLineAnswer(argc, argv)) {
        std::fputs(answer->text.c_str(), answer->onStandardError ? stderr : stdout);
        return answer->exitStatus;
    }
    startLog();
    allowBrowserAsRoot();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // The main window and the dialogs it owns show the skin's icon.
    QApplication::setWindowIcon(skin::applicationIcon());
    platform::QtMainThread mainThread;

    app::TForm1 Form1(launcherServices(mainThread));
    app::LauncherDialogs dialogs(Form1);
    Form1.setDialogs(&dialogs);

    centreOnScreen(Form1);
    Form1.show();
    // Closing the main window has cancelled and joined its workers.
    return application.exec();
}
