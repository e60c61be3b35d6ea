// The launcher's entry: the main window, the settings dialog and the error
// dialog, created in this order, then the event loop. The command line is
// not read, apart from a lone --help or --version, which prints and exits.
#include "app/HelpAndVersion.h"
#include "app/LauncherDialogs.h"
#include "app/MainForm.h"
#include "app/QtSettingsStore.h"
#include "app/ServiceSettingsFile.h"
#include "dialogs/ErrorForm.h"
#include "dialogs/SettingsForm.h"
#include "platform/QtMainThread.h"
#include "platform/ShellOpen.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace arvenhold;

// Chromium refuses to start its sandbox as root (a kiosk or a test machine
// under Xvfb); only then is the sandbox turned off.
void allowBrowserAsRoot() {
#ifndef _WIN32
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

app::MainFormServices launcherServices(platform::MainThread& mainThread) {
    app::MainFormServices services;
    services.mainThread = &mainThread;
    services.hosts = app::applyServiceSettingsFile(app::ServiceHosts::fromBuild(),
                                                   app::serviceSettingsFileBesideExecutable());
    services.openStore = [] { return app::QtSettingsStore::openUserStore(); };
    services.shellOpen = platform::openWithShell;
    return services;
}

void centreOnScreen(QWidget& window) {
    if (QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto text = app::helpOrVersionText(argc, argv)) {
        std::fputs(text->c_str(), stdout);
        return EXIT_SUCCESS;
    }
    allowBrowserAsRoot();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    platform::QtMainThread mainThread;

    app::TForm1 Form1(launcherServices(mainThread));
    app::MainWindowSettingsHost settingsHost(Form1);
    dialogs::TForm2 Form2(Form1, settingsHost);
    dialogs::TForm3 Form3([&Form1] { return Form1.pos(); }, [&Form1] { Form1.close(); });
    app::LauncherDialogs dialogs(Form2, Form3);
    Form1.setDialogs(&dialogs);

    centreOnScreen(Form1);
    Form1.show();
    int result = application.exec();
    if (!Form1.canUpdate) {
        // A worker still runs and uses the window's state: it ends with the
        // process, without the windows being torn down under it.
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
