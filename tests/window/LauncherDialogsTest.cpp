#include "app/LauncherDialogs.h"
#include "dialogs/ErrorForm.h"
#include "dialogs/SettingsForm.h"
#include "tests/window/WindowFixture.h"

#include <QWindow>

namespace arvenhold::testing {
namespace {

class LauncherDialogsTest : public WindowTest {
protected:
    app::TForm1& createWithDialogs() {
        serve("4\nAster\nBrume\nCairn\nDelve\n");
        auto& window = create();
        launcherDialogs = std::make_unique<app::LauncherDialogs>(window);
        window.setDialogs(launcherDialogs.get());
        return window;
    }
    // Detaches first, so that the window is not left pointing at destroyed dialogs. `form` is null
    // if a test ended before creating a window.
    void TearDown() override {
        if (form) form->setDialogs(nullptr);
        launcherDialogs.reset();
    }
    QString settingsLabel(const char* name) {
        return launcherDialogs->settings().scene().label(QString::fromLatin1(name)).text();
    }

    std::unique_ptr<app::LauncherDialogs> launcherDialogs;
};

// Owned tool windows: transient for the main window, so the system gives them
// no taskbar or Alt-Tab entry, keeps them above it and minimises them with it.
TEST_F(LauncherDialogsTest, BothDialogsBelongToTheMainWindow) {
    auto& window = createWithDialogs();
    window.show();
    window.SETTINGS_BUTTONClick();
    // showError() opens the dialog only when the server list was not fetched, and here it was.
    window.isConnected = false;
    window.showError();
    for (QWidget* dialog :
         {static_cast<QWidget*>(&launcherDialogs->settings()), static_cast<QWidget*>(&launcherDialogs->error())}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_EQ(dialog->parentWidget(), &window);
        EXPECT_EQ(dialog->windowType(), Qt::Tool);
        // A widget has a window handle only once its native window exists, so this guards the
        // dereference below.
        ASSERT_NE(dialog->windowHandle(), nullptr);
        EXPECT_EQ(dialog->windowHandle()->transientParent(), window.windowHandle());
    }
}

TEST_F(LauncherDialogsTest, SettingsPressedAgainWhileOpenShowsTheNowSelectedServer) {
    // Stored before the window is created, and for server 2 alone, so the directory label must
    // change along with the server.
    openStore()->WriteString("Settings", "ClientDirectory2", "/games/two");
    auto& window = createWithDialogs();
    window.show();
    window.setServer(1);
    window.SETTINGS_BUTTONClick();
    EXPECT_EQ(settingsLabel("ServerSelected"), "Aster");

    // The dialog is still open from the first click; the second click has to refresh its labels
    // rather than just raise it.
    window.setServer(2);
    window.SETTINGS_BUTTONClick();
    EXPECT_EQ(settingsLabel("ServerSelected"), "Brume");
    EXPECT_EQ(settingsLabel("Label1"), "/games/two");
    EXPECT_EQ(launcherDialogs->settings().chosenDirectory(), "") << "no earlier choice to store under server 2";
}

}  // namespace
}  // namespace arvenhold::testing
