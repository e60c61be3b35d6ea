#include "app/MainForm.h"

#include "app/NewsSiteAddress.h"
#include "core/ServerList.h"
#include "core/ServerListFetch.h"
#include "core/StatusTexts.h"
#include "platform/Log.h"
#include "selfupdate/InstallDirectory.h"
#include "selfupdate/VersionDownloaderThread.h"
#include "skin/MainWindowLooks.h"
#include "skin/SkinGeometry.h"
#include "skin/WindowAccessible.h"
#include "update/ThreadManager.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>

#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace arvenhold::app {
namespace {

constexpr const char* settingsSection = "Settings";
constexpr int serverCountMax = core::maxServerNumber;
constexpr QRect newsViewBounds = skin::geometry::newsBand;

// Goes through char8_t because a path built from a plain char string is read in the system code
// page on Windows, which would spoil non-ASCII directory names.
std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path currentDirectory() {
    std::error_code error;
    // The error_code form does not throw: when the directory can't be read, the result is an empty
    // path.
    return std::filesystem::current_path(error);
}

QString tabImage(int tab, const char* suffix) {
    // For example, tab 2 with "_SELECTED" gives SERVER_BUTTON_2_SELECTED, and with an empty suffix
    // SERVER_BUTTON_2.
    return QStringLiteral("SERVER_BUTTON_%1%2").arg(tab).arg(QLatin1String(suffix));
}

// Only web addresses leave the news view for the browser: any other scheme
// (file:, a custom protocol) would make the shell run something.
bool isWebAddress(const QString& address) {
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

TForm1::TForm1(MainFormServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      skin_(*this, services_.fadeClock ? *services_.fadeClock : steadyClock_),
      windowView_(skin_.scene(), *this) {
    // The hosts must be in place before FormCreate, which builds the list, news and patch
    // addresses from them. FormCreate in turn needs the news view that setUpWindow makes.
    hosts = services_.hosts;
    setUpWindow();
    FormCreate();
}

// Covers a window destroyed without a close event; after a close, this second call finds the
// workers already stopped.
TForm1::~TForm1() { stopWorkers(); }

void TForm1::setUpWindow() {
    setWindowTitle(QStringLiteral("Arvenhold"));
    skin::setWindowRole(*this, QAccessible::Window);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(skin::mainWindowWidth, skin::mainWindowHeight);
    skin::SceneWidget* sceneWidget = skin_.createWidget(this);
    sceneWidget->move(0, 0);
    ChromiumFMX1 = services_.makeNewsView(sceneWidget);
    ChromiumFMX1->onAddressChange = [this](const QString& url) { crmAddressChange(url); };
    sceneWidget->attachWidget(QStringLiteral("ChromiumFMX1"), ChromiumFMX1);
    setUpKeyboard();
}

// A frameless window still takes the system's minimise command and keys
// (Windows+Down, the taskbar) when it says it can be minimised.
void TForm1::setUpKeyboard() { setWindowFlag(Qt::WindowMinimizeButtonHint, true); }

bool TForm1::runShortcut(const QKeyEvent& event) {
    // The keypad flag is masked out so that Ctrl with a keypad digit counts as well.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && event.key() >= Qt::Key_1 && event.key() <= Qt::Key_4) {
        // Qt's digit keys are consecutive, so Key_3 minus Key_0 gives server 3. For a hidden tab
        // the key is still consumed, but the server stays as it was.
        const int server = event.key() - Qt::Key_0;
        if (scene().control(tabImage(server, "")).visible()) setServer(server);
        return true;
    }
    if (modifiers == Qt::AltModifier && event.key() == Qt::Key_F4) {
        close();
        return true;
    }
    return false;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (!runShortcut(*event)) QWidget::keyPressEvent(event);
}

void TForm1::FormCreate() {
    serverSettings.clear();
    messageId = -1;
    store_ = services_.openStore();
    RegistreU = store_.get();
    language = RegistreU->ReadInteger(settingsSection, "language", 1);
    serverNum = RegistreU->ReadInteger(settingsSection, "serverNum", 3);
    setLanguage(language);
    setServer(serverNum);
    selfupdate::removeLeftoverRestartScript();
    canUpdate = true;
    criticalCheck = true;
    isConnected = false;
    skin::AreaControl& newsArea = scene().area(QStringLiteral("ChromiumFMX1"));
    newsArea.setRect(newsViewBounds);
    newsArea.setVisible(false);
    startStartUpCheck();
}

void TForm1::startStartUpCheck() {
    canUpdate = false;
    skin::showStartUpLook(scene());
    startUpDeadline_.setSingleShot(true);
    connect(&startUpDeadline_, &QTimer::timeout, this, [this] { startUpDeadlinePassed(); });
    startUpDeadline_.start(static_cast<int>(services_.startUpDeadlineMs));
    try {
        auto fetcher = std::make_unique<ServerListFetcher>(*services_.mainThread, hosts,
                                                           core::trustSettingsFor(trustRootKeyHex, hosts.downloadHost));
        serverListFetcher_ = fetcher.get();
        serverListFetch_.start(std::move(fetcher), [this] { serverListFetched(); });
    } catch (const std::exception&) {
        platform::logCurrentException("starting the server list fetch", {}, hosts.serverListUrl());
        serverListFetcher_ = nullptr;
        serverListFetched();
    }
}

// Unsigned, from the first download host that answers. With a root key, the
// list that the download host's signed release manifest lists; a refused
// manifest or list counts as a failed fetch. An expired manifest still names
// the tabs (its list is authentic, only old): the version check and the
// update runs show the expired text, and the connection-error dialog stays
// away.
void TForm1::serverListFetched() {
    if (startUpAbandoned_ || closing_) return;
    if (serverListFetcher_ && serverListFetcher_->result()) {
        core::FetchedServerList& fetched = *serverListFetcher_->result();
        serverSettings = std::move(fetched.lines);
        startUpRelease_ = std::move(fetched.release);
        isConnected = true;
    }
    applyServerList();
    showPage();
    if (isConnected) scene().area(QStringLiteral("ChromiumFMX1")).setVisible(true);
    if (services_.checkVersion) {
        startVersionCheck();
    } else {
        startUpDeadline_.stop();
        canUpdate = true;
        skin::showIdleLook(scene());
    }
}

// The check ends as one without network (no list yet) or with a failed
// version check. A successor's download that has begun is let run: it
// ends in the hand-over or its own failure.
void TForm1::startUpDeadlinePassed() {
    if (closing_) return;
    platform::logLine(platform::LogLevel::Warning, "the start-up check passed its deadline");
    if (serverListFetch_.running()) {
        startUpAbandoned_ = true;
        windowView_.versionUnavailable();
        canUpdate = true;
        skin::showIdleLook(scene());
        showError();
        return;
    }
    const bool successorUnderWay =
        messageId == core::statusWaitForSoftwareUpdate || messageId == core::statusRestartNow;
    if (!versionCheck_.running() || successorUnderWay) return;
    versionCheck_.cancel();
    windowView_.versionUnavailable();
}

void TForm1::applyServerList() {
    auto list = core::readServerList(serverSettings);
    // A list that can't be read leaves the tabs untouched.
    if (!list) return;
    serverCount = list->count;
    for (int tab = 1; tab <= serverCountMax; ++tab) {
        const QString name = QStringLiteral("SERVER_NAME_%1").arg(tab);
        // Tabs are only hidden here, never shown again, so this relies on the skin starting with
        // all of them visible.
        if (!core::serverTabShown(tab, serverCount)) {
            scene().control(name).setVisible(false);
            scene().control(QStringLiteral("SERVER_SPLIT_%1").arg(tab)).setVisible(false);
            scene().control(tabImage(tab, "")).setVisible(false);
        }
        // Tabs count from 1 and names from 0: tab 1 takes names[0].
        scene().label(name).setText(QString::fromStdString(list->names[tab - 1]));
    }
}

void TForm1::setLanguage(std::int32_t value) {
    language = value;
    RegistreU->WriteInteger(settingsSection, "Language", value);
    // Any other value is stored, but the flags keep their look and showPage finds no address to
    // load.
    if (value == 0 || value == 1) {
        setOpacity(QStringLiteral("ENG_SELECTED"), value == 1 ? 1.0f : 0.0f);
        setOpacity(QStringLiteral("RUS_SELECTED"), value == 0 ? 1.0f : 0.0f);
    }
    refreshStatus();
    showPage();
}

void TForm1::refreshStatus() {
    getStatus();
    scene().label(QStringLiteral("STATUS")).setText(QString::fromStdString(msg));
}

void TForm1::setServer(std::int32_t server) {
    serverNum = server;
    RegistreU->WriteInteger(settingsSection, "serverNum", server);
    if (server >= 1 && server <= serverCountMax) {
        setURL(hosts.patchListBaseUrl(server));
        for (int tab = 1; tab <= serverCountMax; ++tab)
            setOpacity(tabImage(tab, "_SELECTED"), tab == server ? 1.0f : 0.0f);
        std::string key = "ClientDirectory" + std::to_string(server);
        ownFolderPending_ =
            !services_.clientFolders.ownFoldersRoot.empty() && !RegistreU->ValueExists(settingsSection, key);
        if (!ownFolderPending_) {
            std::string directory = RegistreU->ReadString(settingsSection, key, utf8FromPath(currentDirectory()));
            std::error_code error;
            if (!directory.empty()) std::filesystem::current_path(pathFromUtf8(directory), error);
        }
    }
    showPage();
}

std::string TForm1::newsSitePrefix() const { return "https://" + hosts.webHost + "/upd"; }

std::string TForm1::newsPageAddress() const {
    std::int32_t lang = getLanguage();
    // Server 3 in language 1 gives a path ending in "/upd/3?lang=eng"; language 0 ends in
    // "?lang=ru".
    if (lang != 0 && lang != 1) return {};
    return newsSitePrefix() + "/" + std::to_string(serverNum.load()) + (lang == 1 ? "?lang=eng" : "?lang=ru");
}

void TForm1::showPage() {
    if (!isConnected) return;
    std::string address = newsPageAddress();
    if (!address.empty()) ChromiumFMX1->loadMainFrame(QString::fromStdString(address));
}

void TForm1::startVersionCheck() {
    canUpdate = false;
    try {
        selfupdate::SelfUpdateSettings settings;
        settings.rootKeyHex = trustRootKeyHex;
        settings.believedRelease = std::exchange(startUpRelease_, std::nullopt);
        settings.startDirectory = services_.startDirectory;
        versionCheck_.start(std::make_unique<selfupdate::VersionDownloader>(*services_.mainThread, hosts, windowView_,
                                                                            std::move(settings)),
                            [this] { versionCheckDone(); });
    } catch (const std::exception&) {
        // Without a version check the launcher is usable at once, as after a
        // check that ended.
        platform::logCurrentException("starting the version check", {}, hosts.versionUrl());
        versionCheckDone();
    }
}

void TForm1::versionCheckDone() {
    startUpDeadline_.stop();
    canUpdate = true;
    if (closing_) return;
    skin::showIdleLook(scene());
    showError();
}

void TForm1::fullCheckReleased() {
    criticalCheck = false;
    doUpdate();
}

void TForm1::quickCheckReleased() {
    criticalCheck = true;
    doUpdate();
}

void TForm1::doUpdate() {
    // Clicks during a version check or another run end here, so two workers never compete for the
    // client files.
    if (!canUpdate) return;
    canUpdate = false;
    startUpdateRun();
}

std::filesystem::path TForm1::clientDirectory() const {
    if (!ownFolderPending_) return currentDirectory();
    const auto list = core::readServerList(serverSettings);
    const std::int32_t server = serverNum;
    const std::string name = list && core::isServerNumber(server) ? list->names[server - 1] : std::string();
    return services_.clientFolders.ownFoldersRoot / pathFromUtf8(core::ownClientFolderName(server, name));
}

bool TForm1::enterClientDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::current_path(pathFromUtf8(path), error);
    if (error) return false;
    ownFolderPending_ = false;
    return true;
}

bool TForm1::prepareClientDirectory() {
    const std::filesystem::path folder = clientDirectory();
    if (core::isForbiddenClientFolder(folder, services_.clientFolders.forbidden)) {
        platform::Failure failure;
        failure.what = "update run refused: the client folder is the home folder or the launcher's folder";
        failure.file = utf8FromPath(folder);
        platform::logFailure(failure);
        windowView_.failed();
        return false;
    }
    if (!ownFolderPending_) return true;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) std::filesystem::current_path(folder, error);
    if (error) {
        platform::Failure failure;
        failure.what = "making the server's client folder";
        failure.file = utf8FromPath(folder);
        failure.systemError = error.value();
        failure.detail = error.message();
        platform::logFailure(failure);
        windowView_.failed();
        return false;
    }
    ownFolderPending_ = false;
    RegistreU->WriteString(settingsSection, "ClientDirectory" + std::to_string(serverNum.load()), utf8FromPath(folder));
    return true;
}

void TForm1::startUpdateRun() {
    if (closing_ || !prepareClientDirectory()) {
        canUpdate = true;  // a closing window starts no run, nor does a refused folder
        return;
    }
    try {
        auto worker =
            std::make_unique<update::ThreadForDownLoad>(*services_.mainThread, runSettings(), windowView_, RegistreU);
        th = worker.get();
        updateRun_.start(std::move(worker), [this] { updateDone(); });
    } catch (const std::exception&) {
        platform::logCurrentException("starting an update run", utf8FromPath(currentDirectory()), getURL());
        th = nullptr;
        canUpdate = true;
    }
}

// A snapshot: choosing another server during a run changes the current directory and address but
// not what these settings hold.
update::UpdateRunSettings TForm1::runSettings() const {
    update::UpdateRunSettings settings;
    settings.patchListUrl = getURL();
    settings.serverNum = serverNum;
    settings.quickCheck = criticalCheck;
    // Lists are numbered 1 to 3 and stored at 0 to 2.
    for (int list = 1; list <= 3; ++list) settings.customListUrls[list - 1] = hosts.customListUrl(list);
    settings.clientDir = currentDirectory();
    settings.mirrorPatchListUrls = hosts.mirrorPatchListBaseUrls(serverNum);
    settings.download.maxBytesPerSecond = services_.maxDownloadBytesPerSecond;
    settings.trust = core::trustSettingsFor(trustRootKeyHex, hosts.downloadHost);
    return settings;
}

void TForm1::updateDone() {
    th = nullptr;
    canUpdate = true;
    windowView_.runIdle();
}

void TForm1::CANCEL_BUTTONClick() {
    // During a version check canUpdate is false but th is null, so the cancel button leaves that
    // check running.
    if (canUpdate || th == nullptr) return;
    try {
        updateRun_.cancel();
    } catch (const std::exception&) {
        platform::logCurrentException("cancelling the update run", {}, getURL());
    }
}

void TForm1::stopWorkers() {
    closing_ = true;
    startUpDeadline_.stop();
    updateRun_.cancel();
    versionCheck_.cancel();
    serverListFetch_.cancel();
}

void TForm1::showError() {
    // dialogs_ is null until the entry hands the dialogs over, so an error met during construction
    // opens nothing.
    if (!isConnected && dialogs_) dialogs_->showErrorDialog();
}

void TForm1::SETTINGS_BUTTONClick() {
    if (dialogs_) dialogs_->showSettingsDialog();
}

void TForm1::moveSettingsDialogTo(QPoint topLeft) {
    if (dialogs_) dialogs_->moveSettingsDialogTo(topLeft);
}

std::filesystem::path TForm1::gameClientPath() const { return clientDirectory() / "system" / "game.exe"; }

void TForm1::START_GAMEClick() {
    if (!canUpdate) return;
    std::filesystem::path game = gameClientPath();
    std::error_code error;
    // A failed lookup also gives false, so a client that can't be reached is treated like a
    // missing one and an update run starts instead.
    if (std::filesystem::is_regular_file(game, error)) {
        OpenUoF(utf8FromPath(game));
        minimise();
        return;
    }
    canUpdate = false;
    startUpdateRun();
}

void TForm1::OpenUoF(const std::string& target) { OpenUoF(target, currentDirectory()); }

bool TForm1::OpenUoF(const std::string& target, const std::filesystem::path& workingDirectory) {
    // Without a shell service the result is false, and nothing is called.
    return services_.shellOpen && services_.shellOpen(target, workingDirectory);
}

// Addresses are compared in the browser view's canonical form, so a web host
// written with capitals or its default port does not send every news page
// out. An address reported again within a second (a page that keeps leaving
// the site) is neither handed out nor answered with another load.
void TForm1::crmAddressChange(const QString& url) {
    const QString prefix = QString::fromStdString(newsSitePrefix());
    if (isOnNewsSite(url, prefix)) return;
    if (!outsideAddresses_.allows(url, RepeatedAddressGuard::Clock::now())) return;
    if (isWebAddress(url)) OpenUoF(url.toStdString());
    // Runs for refused schemes too: a file: address is not opened, yet the view still returns to
    // the news site. The address reported for this load begins with the prefix, so it ends at the
    // first test and causes no loop.
    ChromiumFMX1->loadMainFrame(prefix);
}

void TForm1::AnimateImage(skin::ImageControl& image, float value, float duration) {
    skin_.animator().AnimateImage(image, value, duration);
}

void TForm1::minimise() {
#ifdef _WIN32
    SendMessageW(reinterpret_cast<HWND>(winId()), WM_SYSCOMMAND, SC_MINIMIZE, 0);
#else
    showMinimized();
#endif
}

void TForm1::setOpacity(const QString& image, float opacity) { scene().image(image).setOpacity(opacity); }

void TForm1::closeEvent(QCloseEvent* event) {
    // Waits for both workers while the window and its scene still exist, since their steps draw on
    // them.
    stopWorkers();
    QWidget::closeEvent(event);
    // The main window's close ends the program, whatever dialog is open.
    QCoreApplication::quit();
}

}  // namespace arvenhold::app
