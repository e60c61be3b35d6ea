/*
 * Lets a test drive a form whose network, shell, dialogs and news view are watched from the test's
 * side. A test picks the server's answer with serve() or serveNothing() and sets the public
 * switches, then calls create(), which hands them to the form through MainFormServices. What the
 * form does comes back in news, shellCalls, dialogs and userAgent, while the helpers built on
 * scene() read what the window shows. The constructor moves the whole process into a temporary
 * client directory and the destructor moves it back.
 */
#pragma once

#include "app/DialogHost.h"
#include "app/MainForm.h"
#include "app/QtSettingsStore.h"
#include "arvenhold/BuildSettings.h"
#include "platform/PlainMainThread.h"
#include "platform/QtMainThread.h"
#include "tests/common/LoopbackServer.h"
#include "tests/window/ServeEvents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace arvenhold::testing {

// A news view that records what it is asked to load.
class RecordingNewsView final : public app::NewsView {
public:
    using NewsView::NewsView;
    void loadMainFrame(const QString& address) override { loads.push_back(address.toStdString()); }
    std::vector<std::string> loads;
};

// Counts the requests instead of opening anything, so no dialog waits for a person; of several
// moves the last position is kept.
class RecordingDialogs final : public app::DialogHost {
public:
    void showSettingsDialog() override { ++settingsShown; }
    void showErrorDialog() override { ++errorShown; }
    void moveSettingsDialogTo(QPoint topLeft) override { settingsPosition = topLeft; }
    int settingsShown = 0;
    int errorShown = 0;
    QPoint settingsPosition;
};

// One request to open something through the shell; shellCalls keeps them in the order they were
// made.
struct ShellCall {
    std::string target;
    std::filesystem::path workingDirectory;
};

// A loopback port where nothing listens: connections are refused at once.
class RefusingPort {
public:
    RefusingPort() {
        // The socket is bound but never put into the listening state, which is what makes
        // connections fail. Holding it open keeps the port reserved for the object's lifetime, so
        // host() stays a refusing address that long.
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the system for a free one;
        // getsockname() then tells which it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(socket_); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int socket_ = -1;
    int port_ = 0;
};

// A main window over a temporary store and client directory, talking to a
// loopback server, with the shell and the browser view recorded.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        // The members are ready before this body runs, so made_ has already created the client
        // directory that the process enters here. The old directory must be read before the
        // change.
        startDirectory_ = std::filesystem::current_path();
        std::filesystem::current_path(clientDir());
    }
    ~WindowTest() override {
        // The form goes first because it holds &dialogs and callbacks into this fixture, and
        // because temp_, declared after it, would otherwise be removed while the form still
        // exists. Leaving the client directory next keeps the process from standing in a folder
        // that is being deleted.
        form.reset();
        std::filesystem::current_path(startDirectory_);
    }

    std::filesystem::path clientDir() const { return std::filesystem::path(temp_.path().toStdString()) / "client"; }
    std::filesystem::path makeDir(const std::string& name) const {
        auto dir = std::filesystem::path(temp_.path().toStdString()) / name;
        std::filesystem::create_directories(dir);
        // canonical() fails on a path that does not exist, hence the creation first. The result
        // has symbolic links resolved, so it can be spelled differently from clientDir(), which is
        // not canonical.
        return std::filesystem::canonical(dir);
    }
    QString storeFile() const { return temp_.filePath("store/Arvenhold.ini"); }
    // Each call opens the same file anew, so a test can read it through a store separate from the
    // form's.
    std::unique_ptr<app::QtSettingsStore> openStore() const { return app::QtSettingsStore::openIniFile(storeFile()); }

    // Settings.txt answers with `body`; the version text matches this build.
    void serve(std::string body) {
        // The handler keeps its own copy of the body, but writes to the fixture's userAgent, which
        // ends up holding the header of the latest request.
        server.server.Get("/Settings.txt", [body, this](const httplib::Request& request, httplib::Response& response) {
            userAgent = request.get_header_value("User-Agent");
            response.set_content(body, "text/plain");
        });
        server.server.Get("/Version.txt", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(build::currentVersion, "text/plain");
        });
        server.start();
        hosts.downloadHost = hosts.customListHost = server.url("").substr(std::string("http://").size());
    }
    void serveNothing() { hosts.downloadHost = hosts.customListHost = refusing_.host(); }
    std::string refusingHost() const { return refusing_.host(); }

    // Reads hosts and the switches once, so serve(), serveNothing() and any change of a switch
    // belong before this call.
    app::TForm1& create() {
        app::MainFormServices services;
        // The two branches have different pointer types; the cast to the common base lets the
        // conditional compile.
        services.mainThread = stepsByHand ? static_cast<platform::MainThread*>(&handServedSteps) : &mainThread;
        services.hosts = hosts;
        services.openStore = [this] { return openStore(); };
        // Records the launch and reports success without starting anything.
        services.shellOpen = [this](const std::string& target, const std::filesystem::path& dir) {
            shellCalls.push_back({target, dir});
            return true;
        };
        // The new view is handed to the caller, and news is a plain pointer for looking at its
        // loads. It must not be deleted by the test nor used once the form is gone.
        services.makeNewsView = [this](QWidget* parent) { return news = new RecordingNewsView(parent); };
        services.checkVersion = checkVersion;
        services.clientFolders = clientFolders;
        services.startUpDeadlineMs = startUpDeadlineMs;
        form = std::make_unique<app::TForm1>(std::move(services));
        form->setDialogs(&dialogs);
        // The window shows while the list is fetched; most tests start once
        // it has come (or failed).
        if (waitForServerList) serveEventsUntil([this] { return !form->serverListFetchRunning(); }, 30000);
        return *form;
    }

    // This and the helpers below need a form, so create() must have run.
    skin::Scene& scene() { return form->scene(); }
    QString labelText(const QString& name) { return scene().label(name).text(); }
    float barWidth(const QString& name) { return scene().bar(name).width(); }
    bool visible(const QString& name) { return scene().control(name).visible(); }
    float opacity(const QString& name) { return scene().image(name).opacity(); }
    bool idleLook() { return visible("START_GAME") && visible("UPDATE_BUTTON") && !visible("CANCEL_BUTTON"); }
    bool waitForIdle() {
        // Both conditions must hold together: updates are allowed again and the form no longer has
        // a worker in th. The result tells whether that came about before the wait ran out.
        return serveEventsUntil([this] { return form->canUpdate.load() && form->th == nullptr; });
    }

    LoopbackServer server;
    core::ServiceHosts hosts{"", "", "news.test", {}};
    platform::QtMainThread mainThread;
    // With `stepsByHand` set before create(), the workers' steps wait in
    // `handServedSteps` until the test serves them.
    bool stepsByHand = false;
    platform::PlainMainThread handServedSteps;
    RecordingDialogs dialogs;
    RecordingNewsView* news = nullptr;
    std::vector<ShellCall> shellCalls;
    std::string userAgent;
    bool checkVersion = false;
    bool waitForServerList = true;
    long startUpDeadlineMs = core::startUpCheckDeadlineMs;
    // The working-directory rule unless a test sets other rules.
    core::ClientFolderRules clientFolders;
    std::unique_ptr<app::TForm1> form;

private:
    QTemporaryDir temp_;
    RefusingPort refusing_;
    std::filesystem::path startDirectory_;
    // The initialiser is there for its side effect, creating the client directory. It reads temp_,
    // so it has to stay declared after it.
    bool made_ = (std::filesystem::create_directories(clientDir()), true);
};

}  // namespace arvenhold::testing
