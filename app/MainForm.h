#pragma once

#include "app/DialogHost.h"
#include "core/LauncherState.h"
#include "core/OwnClientFolder.h"
#include "app/NewsSiteAddress.h"
#include "app/NewsView.h"
#include "app/ServerListFetcher.h"
#include "core/ServerListFetch.h"
#include "core/ServiceHosts.h"
#include "core/SettingsStore.h"
#include "app/WindowView.h"
#include "platform/MainThread.h"
#include "platform/RunOwner.h"
#include "skin/MainWindowActions.h"
#include "skin/MainWindowLayout.h"
#include "skin/MainWindowSkin.h"
#include "skin/SteadyClock.h"
#include "core/TextList.h"
#include "core/TrustedRelease.h"
#include "update/UpdateRunSettings.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace arvenhold::update {
class ThreadForDownLoad;
}

namespace arvenhold::app {

// What the main window is made with. The program passes the real ones; tests
// replace the store, the shell, the browser view and the fade clock.
struct MainFormServices {
    platform::MainThread* mainThread = nullptr;
    core::ServiceHosts hosts = core::ServiceHosts::fromBuild();
    // The cap on an update run's download rate, 0 for none.
    std::int64_t maxDownloadBytesPerSecond = 0;
    // Opens the per-user settings store (start-up step 3).
    std::function<std::unique_ptr<core::SettingsStore>()> openStore;
    // Hands a file or an address to the system with a working directory.
    std::function<bool(const std::string& target, const std::filesystem::path& workingDirectory)> shellOpen;
    // Makes the news browser view.
    std::function<NewsView*(QWidget* parent)> makeNewsView = app::createNewsView;
    // Where a server whose client folder was never stored gets one, and
    // where no update run may go. The default keeps the working directory
    // and forbids nothing; the program passes the rules of its install.
    core::ClientFolderRules clientFolders;
    // The working directory the launcher was started with, which those
    // rules were made for: a successor after a self-update starts there.
    // Empty: in the launcher's own folder.
    std::filesystem::path startDirectory;
    // Whether start-up starts the launcher's version check.
    bool checkVersion = true;
    // The whole start-up check's deadline.
    long startUpDeadlineMs = core::startUpCheckDeadlineMs;
    // Clock of the fades; a steady clock when null.
    const skin::Clock* fadeClock = nullptr;
};

// The launcher's main window: a frameless 700 x 450 skinned window with the
// server tabs, the news view, the status line, the progress bars and the
// action buttons, and the launcher state the workers share.
class TForm1 : public QWidget, public core::LauncherState, private skin::MainWindowActions {
public:
    explicit TForm1(MainFormServices services, QWidget* parent = nullptr);
    ~TForm1() override;

    // The dialogs exist only after the main window; the entry hands them over.
    void setDialogs(DialogHost* dialogs) { dialogs_ = dialogs; }

    // Start-up sequence, run once by the constructor.
    void FormCreate();

    void setLanguage(std::int32_t value);
    void setServer(std::int32_t server);
    void showPage();
    // getStatus, then the status line shows msg.
    void refreshStatus();

    void startVersionCheck();
    void doUpdate();
    // Main thread: cancels the update run and waits for its end, serving its
    // steps meanwhile. Nothing happens unless a run is under way.
    void CANCEL_BUTTONClick();
    void showError();
    void SETTINGS_BUTTONClick();
    void START_GAMEClick();
    // Hands the target to the system with the current directory as working
    // directory (the selected server's client directory).
    void OpenUoF(const std::string& target);
    bool OpenUoF(const std::string& target, const std::filesystem::path& workingDirectory);
    void crmAddressChange(const QString& url);
    void AnimateImage(skin::ImageControl& image, float value, float duration);

    // The news page address of the selected server in the current language;
    // empty for a language other than 0 and 1.
    std::string newsPageAddress() const;
    // "https://" + web host + "/upd"
    std::string newsSitePrefix() const;
    // The client's game executable below the client directory.
    std::filesystem::path gameClientPath() const;
    // The selected server's client directory: the current directory, or the
    // server's own folder while that is not made yet.
    std::filesystem::path clientDirectory() const;
    // Makes the folder the client directory (the settings dialog's choice);
    // false, with nothing changed, when it cannot be entered.
    bool enterClientDirectory(const std::string& path);

    skin::Scene& scene() { return skin_.scene(); }
    skin::Dispatcher& dispatcher() { return skin_.dispatcher(); }
    WindowView& windowView() { return windowView_; }
    NewsView* ChromiumFMX1 = nullptr;

    core::TextList serverSettings;
    std::int32_t serverCount = 0;
    // The worker of the update run under way; cleared by its end handler.
    update::ThreadForDownLoad* th = nullptr;
    // Whether the version check is under way.
    bool versionCheckRunning() const { return versionCheck_.running(); }
    // Whether start-up still waits for the server list.
    bool serverListFetchRunning() const { return serverListFetch_.running() && !startUpAbandoned_; }

protected:
    // Cancels and waits for both workers (no partial file is left), then
    // ends the event loop.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The action buttons, tabs, flags and window buttons.
    void fullCheckReleased() override;
    void quickCheckReleased() override;
    void startGameClicked() override { START_GAMEClick(); }
    void cancelClicked() override { CANCEL_BUTTONClick(); }
    void settingsClicked() override { SETTINGS_BUTTONClick(); }
    void minimiseReleased() override { minimise(); }
    void closeReleased() override { close(); }
    void serverTabReleased(int server) override { setServer(server); }
    void languageFlagClicked(int value) override { setLanguage(value); }
    int selectedServer() const override { return serverNum; }
    int selectedLanguage() const override { return getLanguage(); }
    QPoint windowPosition() const override { return pos(); }
    void moveWindowTo(QPoint topLeft) override { move(topLeft); }
    void moveSettingsDialogTo(QPoint topLeft) override;

    void setUpWindow();
    // Keyboard: Ctrl+1 to Ctrl+4 select a shown server's tab, Alt+F4 closes;
    // the system's minimise keys act on the window. True when the key was one.
    void setUpKeyboard();
    bool runShortcut(const QKeyEvent& event);
    // The start-up check: the server list on a worker, then the version
    // check; the window shows meanwhile in the start-up look, and the
    // deadline ends whatever is still under way.
    void startStartUpCheck();
    void serverListFetched();
    void startUpDeadlinePassed();
    void applyServerList();
    void startUpdateRun();
    // Makes the server's own folder, enters it and stores it as the server's
    // client directory; then checks that the client directory is one an
    // update run may use. False, logged and shown, when not.
    bool prepareClientDirectory();
    // What the next update run works with, taken now on the main thread.
    update::UpdateRunSettings runSettings() const;
    // End handlers: the one place where a run releases `canUpdate` (and `th`).
    void updateDone();
    void versionCheckDone();
    void stopWorkers();
    void minimise();
    void setOpacity(const QString& image, float opacity);

    MainFormServices services_;
    skin::SteadyClock steadyClock_;
    skin::MainWindowSkin skin_;
    WindowView windowView_;
    std::unique_ptr<core::SettingsStore> store_;
    DialogHost* dialogs_ = nullptr;
    bool closing_ = false;
    // The selected server has no stored client folder and gets its own,
    // which is made when an update run first needs it.
    bool ownFolderPending_ = false;
    // The last address the news view handed to the shell.
    RepeatedAddressGuard outsideAddresses_;
    // The release manifest believed for the server list, until the version
    // check takes it.
    std::optional<core::TrustedRelease> startUpRelease_;
    QTimer startUpDeadline_;
    // The deadline passed while the server list was still being fetched:
    // its late result is dropped.
    bool startUpAbandoned_ = false;
    ServerListFetcher* serverListFetcher_ = nullptr;
    // Last: their workers are cancelled and joined before the window's parts
    // that the workers' steps use go away.
    platform::RunOwner serverListFetch_;
    platform::RunOwner updateRun_;
    platform::RunOwner versionCheck_;
};

}  // namespace arvenhold::app
