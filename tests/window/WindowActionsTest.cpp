#include "tests/window/WindowFixture.h"

#include "core/StatusTexts.h"

#include <gmock/gmock.h>

#include <fstream>
#include <thread>

namespace arvenhold::testing {
namespace {

// The worker joins the base URL (ending in a slash) and "/patchlist.patchl".
const std::string patchListRoute = "/patchlist_3/+patchlist\\.patchl";
// A patch list whose quick check looks at "\a.txt" only, listed with the
// digest of the text "a".
const char* const listOfA = "[CRITICAL]\r\n\\a.txt;0CC175B9C0F1B6A831C399E269772661\r\n[NORMAL]\r\n";

// Starts from a window that has fetched a list of four servers, with server 3 selected by default.
// Patch list routes are added before createConnected(), so they are in place before a run can ask
// for them.
class Connected : public WindowTest {
protected:
    // Server 3's patch list lists nothing; the requests for it are counted.
    void serveEmptyPatchList() {
        server.server.Get(patchListRoute, [this](const httplib::Request&, httplib::Response& response) {
            ++patchListRequests;
            response.set_content("[CRITICAL]\r\n[NORMAL]\r\n", "text/plain");
        });
    }
    // Atomic because the server's thread counts while the test's thread reads.
    std::atomic<int> patchListRequests{0};

    app::TForm1& createConnected() {
        serve("4\nA\nB\nC\nD\n");
        auto& window = create();
        // Drops the load made at start-up, so that a test sees just the loads it causes.
        news->loads.clear();
        return window;
    }
};

TEST_F(Connected, SetServerStoresSelectsEntersTheDirectoryAndReloads) {
    auto one = makeDir("one");
    openStore()->WriteString("Settings", "ClientDirectory1", one.string());
    auto& window = createConnected();

    // One call has to change the directory, the patch address, the selected tab, the store and the
    // news page together.
    window.setServer(1);
    EXPECT_EQ(std::filesystem::current_path(), one);
    EXPECT_EQ(window.getURL(), "http://" + hosts.downloadHost + "/patchlist_1/");
    EXPECT_EQ(opacity("SERVER_BUTTON_1_SELECTED"), 1.0f);
    EXPECT_EQ(opacity("SERVER_BUTTON_3_SELECTED"), 0.0f);
    EXPECT_EQ(openStore()->ReadInteger("Settings", "serverNum", 0), 1);

    // Server 2 has no stored directory: server 1's stays current.
    window.setServer(2);
    EXPECT_EQ(std::filesystem::current_path(), one);
    EXPECT_EQ(news->loads,
              (std::vector<std::string>{"https://news.test/upd/1?lang=eng", "https://news.test/upd/2?lang=eng"}));
}

TEST_F(Connected, SetServerOutsideOneToFourChangesOnlyTheNumber) {
    auto& window = createConnected();
    auto before = std::filesystem::current_path();
    for (std::int32_t server : {0, 5, -1}) {
        window.setServer(server);
        // The number is accepted and stored as it is, but the patch address, selected tab and
        // directory stay those of server 3, the last valid choice. A run started now would
        // therefore still use server 3's address.
        EXPECT_EQ(window.serverNum, server);
        // The default of 99 is none of the tested numbers, so a missing key cannot pass for a
        // stored 0.
        EXPECT_EQ(openStore()->ReadInteger("Settings", "serverNum", 99), server);
        EXPECT_EQ(window.getURL(), "http://" + hosts.downloadHost + "/patchlist_3/");
        EXPECT_EQ(opacity("SERVER_BUTTON_3_SELECTED"), 1.0f);
        EXPECT_EQ(std::filesystem::current_path(), before);
    }
    // The news page does follow the new number, even a negative one.
    EXPECT_EQ(news->loads.back(), "https://news.test/upd/-1?lang=eng");
}

TEST_F(Connected, ClientDirectoryThatIsEmptyOrGoneLeavesTheDirectory) {
    auto& window = createConnected();
    auto gone = makeDir("gone");
    auto store = openStore();
    store->WriteString("Settings", "ClientDirectory1", "");
    store->WriteString("Settings", "ClientDirectory2", gone.string());
    // Created and then removed, so that the store names a directory that is certain to be missing.
    std::filesystem::remove(gone);
    auto before = std::filesystem::current_path();
    window.setServer(1);
    EXPECT_EQ(std::filesystem::current_path(), before);
    window.setServer(2);
    EXPECT_EQ(std::filesystem::current_path(), before);
    // The stored path must survive, since the directory may come back, for example on a drive that
    // is not mounted.
    EXPECT_EQ(openStore()->ReadString("Settings", "ClientDirectory2", ""), gone.string());
}

TEST_F(Connected, LanguageSwitchKeepsTheSharedStatusTextAndReloadsThePage) {
    auto& window = createConnected();
    window.setServer(2);
    window.setStatus(core::statusPatchUpToDate);
    window.refreshStatus();
    // setServer(2) has loaded a page too, and the check below is about the language switch alone.
    news->loads.clear();

    window.setLanguage(0);
    // This status has the same text in both languages, so the switch leaves it unchanged.
    EXPECT_EQ(labelText("STATUS"), "Your patch is up to date.");
    EXPECT_EQ(opacity("RUS_SELECTED"), 1.0f);
    EXPECT_EQ(opacity("ENG_SELECTED"), 0.0f);
    EXPECT_EQ(news->loads, std::vector<std::string>{"https://news.test/upd/2?lang=ru"});
    EXPECT_EQ(openStore()->ReadString("Settings", "language", ""), "0");
}

TEST_F(Connected, LanguageOutsideZeroAndOneShowsNoTextAndLoadsNothing) {
    auto& window = createConnected();
    window.setStatus(core::statusCheckingCompleted);
    window.setLanguage(2);
    // Language 2 has no text for the status, which empties the label, while the language buttons
    // keep the last valid choice.
    EXPECT_EQ(labelText("STATUS"), "");
    EXPECT_EQ(opacity("ENG_SELECTED"), 1.0f);
    EXPECT_TRUE(news->loads.empty());
    EXPECT_EQ(window.newsPageAddress(), "");

    // Codes without a text keep the last text that had one.
    window.setLanguage(1);
    // Code 14 has no text. Going back to language 1 brought the completed text back, and the
    // refresh must not clear it.
    window.setStatus(14);
    window.refreshStatus();
    EXPECT_EQ(labelText("STATUS"), "Checking successfully completed!");
}

// An address the news view reports, and whether it has to leave the view.
struct AddressCase {
    const char* name;
    const char* address;
    bool leaves;
};

class AddressChange : public Connected, public ::testing::WithParamInterface<AddressCase> {};

// An outside address causes two effects: the shell gets it exactly as reported, and the view loads
// the site's start address, which has no server number or language.
TEST_P(AddressChange, OutsideAddressesGoToTheBrowserAndTheViewReturnsToTheSite) {
    auto& window = createConnected();
    window.crmAddressChange(GetParam().address);
    if (GetParam().leaves) {
        ASSERT_EQ(shellCalls.size(), 1u);
        EXPECT_EQ(shellCalls[0].target, GetParam().address);
        EXPECT_EQ(news->loads, std::vector<std::string>{"https://news.test/upd"});
    } else {
        EXPECT_TRUE(shellCalls.empty());
        EXPECT_TRUE(news->loads.empty());
    }
}

// An address stays if it begins with the site's address once host case and the default port are
// evened out. It is a comparison of text, not of path segments, so "/updates/today" stays because
// it begins with "/upd". The path is case-sensitive, which sends "/UPD" out, and so do another
// scheme or port.
INSTANTIATE_TEST_SUITE_P(Addresses, AddressChange,
                         ::testing::Values(AddressCase{"NewsPage", "https://news.test/upd/3?lang=eng", false},
                                           AddressCase{"Prefix", "https://news.test/upd", false},
                                           AddressCase{"LongerPath", "https://news.test/updates/today", false},
                                           AddressCase{"HttpScheme", "http://news.test/upd/3", true},
                                           AddressCase{"OtherPath", "https://news.test/shop", true},
                                           AddressCase{"OtherHost", "https://example.org/upd", true},
                                           AddressCase{"HostLetterCase", "https://NEWS.test/upd/1", false},
                                           AddressCase{"DefaultPort", "https://news.test:443/upd/1", false},
                                           AddressCase{"PathLetterCase", "https://news.test/UPD", true},
                                           AddressCase{"OtherPort", "https://news.test:8443/upd", true},
                                           AddressCase{"Shorter", "https://news.te", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The view reports addresses in canonical form; a web host written with
// capitals or its default port must not send every page out (and reload the
// site, which reports its address again, endlessly).
TEST_F(Connected, AWebHostWrittenWithCapitalsOrItsDefaultPortKeepsItsPagesInTheView) {
    serve("4\nA\nB\nC\nD\n");
    for (const char* webHost : {"News.Test", "news.test:443"}) {
        SCOPED_TRACE(webHost);
        // The window is created anew for each spelling, after the host has been changed.
        hosts.webHost = webHost;
        auto& window = create();
        news->loads.clear();
        window.crmAddressChange("https://news.test/upd/3?lang=eng");
        window.crmAddressChange("https://news.test/upd");
        EXPECT_TRUE(shellCalls.empty());
        EXPECT_TRUE(news->loads.empty());
    }
}

TEST_F(Connected, TheSameAddressGoesToTheShellOnceWithinASecond) {
    auto& window = createConnected();
    // The view may report one navigation several times. Three reports must open one browser page
    // and also cause one return to the site.
    for (int report = 0; report < 3; ++report) window.crmAddressChange("https://example.org/shop");
    EXPECT_EQ(shellCalls.size(), 1u);
    EXPECT_EQ(news->loads, std::vector<std::string>{"https://news.test/upd"});
    window.crmAddressChange("https://example.org/other");
    EXPECT_EQ(shellCalls.size(), 2u) << "another address goes out at once";
}

TEST(RepeatedAddressGuardTest, RefusesOnlyTheSameAddressInARowWithinASecond) {
    using namespace std::chrono_literals;
    app::RepeatedAddressGuard guard;
    // The time is passed in, so the limit can be tested to the millisecond without sleeping.
    const auto t = app::RepeatedAddressGuard::Clock::time_point(100s);
    EXPECT_TRUE(guard.allows("https://a.test/", t));
    EXPECT_FALSE(guard.allows("https://a.test/", t + 999ms));
    // The second counts from the last address that was let through. The refused try at 999 ms did
    // not restart it, so exactly 1000 ms is enough.
    EXPECT_TRUE(guard.allows("https://a.test/", t + 1000ms));
    EXPECT_TRUE(guard.allows("https://b.test/", t + 1001ms));
    // Just 2 ms after the same address was last allowed, but b.test came in between, and the guard
    // compares with the latest address alone.
    EXPECT_TRUE(guard.allows("https://a.test/", t + 1002ms)) << "not twice in a row";
}

TEST_F(Connected, AddressesOfOtherSchemesAreNotHandedToTheShell) {
    auto& window = createConnected();
    // A page must not be able to open local files through the shell. The address is still outside
    // the site, so the view goes back.
    window.crmAddressChange("file:///etc/passwd");
    EXPECT_TRUE(shellCalls.empty());
    EXPECT_EQ(news->loads, std::vector<std::string>{"https://news.test/upd"});
}

TEST_F(Connected, StartWithTheGamePresentOpensItInTheClientDirectoryAndMinimises) {
    auto& window = createConnected();
    window.show();
    // Relative paths work here because the process's current directory is the client directory.
    std::filesystem::create_directories("system");
    std::ofstream("system/game.exe") << "MZ";

    window.START_GAMEClick();
    ASSERT_EQ(shellCalls.size(), 1u);
    EXPECT_EQ(shellCalls[0].target, (std::filesystem::current_path() / "system" / "game.exe").string());
    EXPECT_EQ(shellCalls[0].workingDirectory, std::filesystem::current_path());
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.canUpdate);
}

TEST_F(Connected, StartDoesNothingWhileAWorkerRuns) {
    auto& window = createConnected();
    std::filesystem::create_directories("system");
    std::ofstream("system/game.exe") << "MZ";
    // Stands in for a running worker without starting one. The game file exists, so the lock is
    // what keeps it from opening.
    window.canUpdate = false;
    window.START_GAMEClick();
    EXPECT_TRUE(shellCalls.empty());
    EXPECT_EQ(window.th, nullptr);
}

TEST_F(Connected, StartWithoutTheGameRunsAnUpdateOfTheLastChosenKind) {
    serveEmptyPatchList();
    auto& window = createConnected();
    // Chooses the full check, so the run below has to keep this kind instead of the default quick
    // one.
    window.criticalCheck = false;

    window.START_GAMEClick();
    EXPECT_FALSE(window.canUpdate);
    EXPECT_NE(window.th, nullptr);
    EXPECT_TRUE(shellCalls.empty());
    // The busy look is set by an event from the run, so it appears only after events have been
    // served.
    ASSERT_TRUE(serveEventsUntil([&] { return visible("CANCEL_BUTTON"); }));
    // The cancel button takes the place of the button for the running kind: 390 for the full check
    // and 420 for the quick one. The other kind's button is covered by its block image.
    EXPECT_EQ(scene().image("CANCEL_BUTTON").rect().y(), 390);
    EXPECT_TRUE(visible("FAST_BLOCK"));

    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(idleLook());
    EXPECT_EQ(patchListRequests, 1);
    EXPECT_EQ(labelText("STATUS"), "Your patch is up to date.");
}

TEST_F(Connected, ALauncherInstalledApartGivesANeverStoredServerItsOwnFolderMadeWhenFirstUsed) {
    serveEmptyPatchList();
    const std::filesystem::path data = makeDir("data") / "Arvenhold";
    clientFolders.ownFoldersRoot = data;
    clientFolders.forbidden = {clientDir()};  // the working directory is the home folder
    openStore()->WriteString("Settings", "ClientDirectory1", makeDir("stored").string());
    auto& window = createConnected();

    EXPECT_EQ(window.clientDirectory(), data / "C") << "server 3 is named C by the list";
    EXPECT_FALSE(std::filesystem::exists(data)) << "nothing is made before it is used";
    window.setServer(1);
    EXPECT_EQ(window.clientDirectory(), makeDir("stored")) << "a stored folder is kept";
    window.setServer(3);

    window.doUpdate();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(patchListRequests, 1);
    EXPECT_TRUE(std::filesystem::is_directory(data / "C"));
    EXPECT_EQ(std::filesystem::current_path(), data / "C");
    EXPECT_EQ(openStore()->ReadString("Settings", "ClientDirectory3", ""), (data / "C").string());
    EXPECT_FALSE(std::filesystem::exists(clientDir() / "system")) << "nothing went into the home folder";
}

TEST_F(Connected, NoRunGoesIntoTheHomeFolderOrTheLaunchersOwnFolder) {
    serveEmptyPatchList();
    clientFolders.forbidden = {clientDir()};  // a launcher in its game folder, started in the home folder
    auto& window = createConnected();
    EXPECT_EQ(window.clientDirectory(), std::filesystem::current_path());
    window.doUpdate();
    window.START_GAMEClick();
    EXPECT_TRUE(window.canUpdate);
    EXPECT_EQ(window.th, nullptr);
    EXPECT_EQ(patchListRequests, 0);
    EXPECT_EQ(labelText("STATUS"), "Error, please try late again");
    EXPECT_TRUE(std::filesystem::is_empty(clientDir()));
}

TEST_F(Connected, TwoUpdateRequestsInARowMakeOneRun) {
    serveEmptyPatchList();
    auto& window = createConnected();
    window.doUpdate();
    // The first call has already cleared `canUpdate`, so the second returns without starting a
    // worker.
    window.doUpdate();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(patchListRequests, 1);
}

TEST_F(Connected, CheckButtonsChooseTheKindAlsoWhenNoRunCanStart) {
    auto& window = createConnected();
    window.canUpdate = false;  // as during the start-up version check
    const struct {
        QPointF place;
        bool quick;
    } releases[] = {{QPointF(480, 399), false}, {QPointF(480, 429), true}};
    // The two places lie on the full check button and, 30 pixels lower, on the quick check button.
    // The choice is stored before the lock is looked at, so it applies to the next run.
    for (const auto& release : releases) {
        form->dispatcher().pointerMoved(release.place);
        form->dispatcher().buttonPressed(Qt::LeftButton, release.place);
        form->dispatcher().buttonReleased(Qt::LeftButton, release.place);
        EXPECT_EQ(window.criticalCheck, release.quick);
        EXPECT_EQ(window.th, nullptr);
        EXPECT_FALSE(visible("CANCEL_BUTTON"));
    }
}

TEST_F(Connected, CancelDuringAStalledTransferEndsTheRunAndBringsTheButtonsBack) {
    std::atomic<bool> transferBegun{false};
    server.server.Get(patchListRoute, [&](const httplib::Request&, httplib::Response& response) {
        // Sends the first 12 bytes and then stalls, so the run is stuck in the middle of reading
        // when it is cancelled.
        response.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
            sink.write("[CRITICAL]\r\n", 12);
            transferBegun = true;
            server.stall(std::chrono::seconds(30));
            sink.done();
            return true;
        });
    });
    auto& window = createConnected();
    window.doUpdate();
    // Waits for both signs: the server has sent data, and the window has handled the busy event.
    ASSERT_TRUE(serveEventsUntil([&] { return transferBegun.load() && visible("CANCEL_BUTTON"); }));
    EXPECT_EQ(scene().image("CANCEL_BUTTON").rect().y(), 420);
    ASSERT_NE(window.th, nullptr);
    ASSERT_FALSE(window.canUpdate);

    QElapsedTimer timer;
    timer.start();
    // Returns after the worker has ended, which is why the checks below need no further events.
    window.CANCEL_BUTTONClick();
    // Only a hang (the 30 s stall) crosses this bound; the cancel's latency
    // is measured by bench/update/cancel-latency.
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(window.th, nullptr);
    EXPECT_TRUE(window.canUpdate);
    EXPECT_TRUE(idleLook());
}

TEST_F(Connected, CancelWithoutARunDoesNothing) {
    auto& window = createConnected();
    window.CANCEL_BUTTONClick();
    EXPECT_TRUE(window.canUpdate);
    EXPECT_TRUE(idleLook());
}

TEST_F(Connected, SettingsButtonShowsTheDialogAlsoDuringARun) {
    auto& window = createConnected();
    window.SETTINGS_BUTTONClick();
    // The lock holds back the game and update runs but not the settings.
    window.canUpdate = false;
    window.SETTINGS_BUTTONClick();
    EXPECT_EQ(dialogs.settingsShown, 2);
}

TEST_F(Connected, ShowErrorOpensTheDialogOnlyWhenTheListWasNotFetched) {
    auto& window = createConnected();
    window.showError();
    EXPECT_EQ(dialogs.errorShown, 0);
    // Set by hand, since the list was in fact fetched at start-up.
    window.isConnected = false;
    window.showError();
    EXPECT_EQ(dialogs.errorShown, 1);
}

TEST_F(Connected, DraggingTheBackgroundMovesTheWindowAndTheSettingsDialog) {
    auto& window = createConnected();
    window.move(300, 200);
    // The pointer goes from (510.9, 20.2) to (515.7, 18.0), and the window moves by 5 and -2 whole
    // pixels. Cutting the raw difference of 4.8 would give 4 instead. The right button drags as
    // well.
    form->dispatcher().buttonPressed(Qt::RightButton, QPointF(510.9, 20.2));
    form->dispatcher().pointerMoved(QPointF(515.7, 18.0));
    EXPECT_EQ(window.pos(), QPoint(305, 198));
    // The dialog is placed 5 and -2 from the window's new position: 305 + 5 and 198 - 2.
    EXPECT_EQ(dialogs.settingsPosition, QPoint(310, 196));
    form->dispatcher().buttonReleased(Qt::RightButton, QPointF(515.7, 18.0));
    // The release ended the drag, so this movement must not move the window.
    form->dispatcher().pointerMoved(QPointF(520, 25));
    EXPECT_EQ(window.pos(), QPoint(305, 198));
}

TEST_F(Connected, ReleaseOverTheCloseButtonClosesTheWindow) {
    auto& window = createConnected();
    window.show();
    form->dispatcher().buttonPressed(Qt::LeftButton, QPointF(680, 19));
    form->dispatcher().buttonReleased(Qt::LeftButton, QPointF(680, 19));
    EXPECT_FALSE(window.isVisible());
}

// --- What the player sees of an update run's events.

TEST_F(Connected, RunEventsBecomeTheStatusTextsFileCountsAndBarWidths) {
    auto& window = createConnected();
    // Plays the events of a run directly, with no worker or server, so the text and width after
    // each one can be checked.
    update::UpdateObserver& run = window.windowView();
    run.runBusy(false);
    EXPECT_TRUE(visible("FAST_BLOCK"));
    run.totalProgressReset();
    run.scanning();
    EXPECT_EQ(labelText("STATUS"), "Scan of files, please wait");
    run.fileCount(0, 3);
    EXPECT_EQ(labelText("FILES_TOTAL"), "0 | 3");
    // Scanning and downloading share the total bar, so it starts again from zero for the second
    // phase.
    run.totalProgressReset();
    // A full bar is 398 wide. Three steps of one third give 132.67, 265.33 and 398.
    const float widths[] = {132.67f, 265.33f, 398.0f};
    for (int file = 1; file <= 3; ++file) {
        SCOPED_TRACE(file);
        const std::string name = "f" + std::to_string(file) + ".bin";
        run.downloading(name);
        EXPECT_EQ(labelText("STATUS").toStdString(), "Download : " + name);
        run.fileProgressReset();
        EXPECT_EQ(barWidth("FileProgress"), 0.0f);
        // 50 of 200 bytes is a quarter of 398, which is 99.5.
        run.transferProgress(50, 200);
        EXPECT_FLOAT_EQ(barWidth("FileProgress"), 99.5f);
        run.transferProgress(70, 0);  // no size announced: the bar stays
        EXPECT_FLOAT_EQ(barWidth("FileProgress"), 99.5f);
        run.installing(name);
        EXPECT_EQ(labelText("STATUS").toStdString(), "Updating : " + name);
        run.totalProgressStep(1.0 / 3);
        // The steps are added up in floating point, so the widths are compared with a small
        // tolerance.
        EXPECT_NEAR(barWidth("TotalProgress"), widths[file - 1], 0.01);
        run.fileCount(file, 3);
        EXPECT_EQ(labelText("FILES_TOTAL").toStdString(), std::to_string(file) + " | 3");
    }
    run.runIdle();
    run.updated();
    EXPECT_EQ(labelText("STATUS"), "All files were successfully updated!");
    EXPECT_EQ(window.messageId, core::statusAllFilesUpdated);
    // Fills both bars whatever the sum of the earlier steps was.
    run.progressFilled();
    EXPECT_EQ(barWidth("FileProgress"), 398.0f);
    EXPECT_EQ(barWidth("TotalProgress"), 398.0f);
}

TEST_F(Connected, TotalBarStepsUntilItIsBeyondFull) {
    auto& window = createConnected();
    update::UpdateObserver& run = window.windowView();
    // The step checks the width before adding and does not limit the result. At exactly 398 it
    // still adds a quarter, 99.5, giving 497.5; at 398.5 the bar is past full and stays.
    scene().bar("TotalProgress").setWidth(398.0f);
    run.totalProgressStep(0.25);
    EXPECT_FLOAT_EQ(barWidth("TotalProgress"), 497.5f);
    scene().bar("TotalProgress").setWidth(398.5f);
    run.totalProgressStep(0.25);
    EXPECT_FLOAT_EQ(barWidth("TotalProgress"), 398.5f);
}

// The texts one run must show in a given language. Language 2 has none, so its label stays empty.
struct LanguageCase {
    std::int32_t language;
    const char* download;
    const char* stopped;
    const char* error;
    const char* expired;
};

class RunTexts : public Connected, public ::testing::WithParamInterface<LanguageCase> {};

// The run's own texts follow the language of the moment; another language
// leaves the last text; the closing codes have one text for both.
TEST_P(RunTexts, FollowTheLanguage) {
    auto& window = createConnected();
    update::UpdateObserver& run = window.windowView();
    window.setLanguage(1);
    run.runBusy(true);
    // Changed after the run has begun, so a text fixed at the start of the run would be noticed.
    window.setLanguage(GetParam().language);
    run.downloading("game.exe");
    EXPECT_EQ(labelText("STATUS").toStdString(), GetParam().download);
    run.downloadStopped();
    EXPECT_EQ(labelText("STATUS").toStdString(), GetParam().stopped);
    run.failed();
    EXPECT_EQ(labelText("STATUS").toStdString(), GetParam().error);
    run.updateInformationExpired();
    EXPECT_EQ(labelText("STATUS").toStdString(), GetParam().expired);
    run.cancelled();
    EXPECT_EQ(window.messageId, core::statusCanceledUpdates);
    // The cancel status is looked up by its code, unlike the run's own texts above, and reads the
    // same in languages 0 and 1.
    EXPECT_EQ(labelText("STATUS").toStdString(), GetParam().language == 2 ? "" : "You canceled Updates.");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RunTexts,
    ::testing::Values(LanguageCase{0, "Скачиваю : game.exe", "Отмена", "Ошибка, пожайлуйста попробуйте позже!",
                                   "Сведения об обновлении устарели, проверьте дату и время."},
                      LanguageCase{1, "Download : game.exe", "Cancel", "Error, please try late again",
                                   "The update information is out of date, check the date and time."},
                      LanguageCase{2, "", "", "", ""}));

TEST_F(Connected, VersionCheckEventsShowTheirStatusCodes) {
    auto& window = createConnected();
    selfupdate::VersionObserver& check = window.windowView();
    // Pairs each event method with the status code it has to set, so one loop can check them all.
    const std::pair<void (selfupdate::VersionObserver::*)(), std::int32_t> events[] = {
        {&selfupdate::VersionObserver::versionChecking, core::statusCheckingVersion},
        {&selfupdate::VersionObserver::versionUnavailable, core::statusVersionCheckFailed},
        {&selfupdate::VersionObserver::successorFound, core::statusWaitForSoftwareUpdate},
        {&selfupdate::VersionObserver::restarting, core::statusRestartNow},
        {&selfupdate::VersionObserver::versionChecked, core::statusCheckingCompleted},
    };
    for (const auto& [event, code] : events) {
        (check.*event)();
        EXPECT_EQ(window.messageId, code);
        // The expected text comes from the shared table. The dereference relies on the listed
        // codes all having a text.
        EXPECT_EQ(labelText("STATUS").toStdString(), *core::statusText(code));
    }
    check.transferProgress(1, 4);
    // The version check reports its download on the same file bar: a quarter of 398 is 99.5.
    EXPECT_FLOAT_EQ(barWidth("FileProgress"), 99.5f);
}

// --- Runs owned by the window.

// The run releases canUpdate and th only in its end handler: a click after
// the run's last step and before that handler starts nothing, the cancel
// then still ends that run, and the next run can be cancelled at once.
TEST_F(Connected, RunStartedAroundTheEndOfAnotherCanBeCancelledAndRunsNeverOverlap) {
    // The run's steps now wait in a queue until the test serves them, which lets it stop between
    // the last step and the end handler.
    stepsByHand = true;
    serveEmptyPatchList();
    auto& window = createConnected();
    window.doUpdate();
    // Kept to prove below that no second run has replaced this one.
    auto* first = window.th;
    ASSERT_NE(first, nullptr);
    // Serve the run's steps up to its last one (both bars full); each is
    // waited for, so the end handler cannot be queued before it has run.
    QElapsedTimer timer;
    timer.start();
    while (!(labelText("STATUS") == "Your patch is up to date." && barWidth("FileProgress") == 398.0f)) {
        // Fails the test instead of looping for ever if the last step does not come.
        ASSERT_LT(timer.elapsed(), 10000);
        handServedSteps.serveQueued();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The window already looks idle here although the run still holds its lock, so a user could
    // click in this gap.
    EXPECT_TRUE(idleLook());
    EXPECT_FALSE(window.canUpdate) << "released only by the end handler";

    window.doUpdate();
    window.START_GAMEClick();
    EXPECT_EQ(window.th, first);
    // Ends the finished run properly: it takes over the work of the end handler, which clears `th`
    // and sets `canUpdate`.
    window.CANCEL_BUTTONClick();
    EXPECT_EQ(window.th, nullptr);
    EXPECT_TRUE(window.canUpdate);
    EXPECT_EQ(patchListRequests, 1);

    window.doUpdate();
    ASSERT_NE(window.th, nullptr);
    // No step of the second run has been served yet, so it is cancelled before it has asked for
    // the patch list.
    window.CANCEL_BUTTONClick();
    EXPECT_EQ(window.th, nullptr);
    EXPECT_TRUE(window.canUpdate);
    EXPECT_TRUE(idleLook());
    // A run stopped before it has its patch list ends with the error text, not the cancel text.
    EXPECT_EQ(labelText("STATUS"), "Error, please try late again");
    EXPECT_EQ(patchListRequests, 1) << "the cancelled run fetched nothing";
}

TEST_F(Connected, ServerAndDirectoryChangesRightAfterTheStartDoNotMoveTheRun) {
    // Keeps the steps queued, so the server is changed before the first of them is served.
    stepsByHand = true;
    std::atomic<int> otherServerRequests{0};
    std::atomic<int> fileRequests{0};
    server.server.Get(patchListRoute, [](const httplib::Request&, httplib::Response& response) {
        response.set_content(listOfA, "text/plain");
    });
    // Counts requests for the newly chosen server, which this run must not make.
    server.server.Get("/patchlist_1/.*", [&](const httplib::Request&, httplib::Response& response) {
        ++otherServerRequests;
        response.status = 404;
    });
    // The archive of a.txt would be requested only if the run did not find the matching file.
    server.server.Get("/patchlist_3/+a\\.txt\\.zip", [&](const httplib::Request&, httplib::Response& response) {
        ++fileRequests;
        response.status = 404;
    });
    auto other = makeDir("other");
    openStore()->WriteString("Settings", "ClientDirectory1", other.string());
    auto& window = createConnected();
    const auto runDirectory = std::filesystem::current_path();
    // The content matches the listed digest, so a scan of this directory finds nothing to
    // download. The other directory has no such file, and a scan there would ask for it.
    std::ofstream(runDirectory / "a.txt") << "a";

    window.doUpdate();
    // Changes the address, the current directory and the selected number while the run is under
    // way. The run must have taken its own copies at the start.
    window.setServer(1);
    ASSERT_EQ(std::filesystem::current_path(), other);
    handServedSteps.serveUntil([&] { return window.canUpdate.load(); });

    EXPECT_EQ(labelText("STATUS"), "Your patch is up to date.");
    EXPECT_EQ(otherServerRequests, 0);
    EXPECT_EQ(fileRequests, 0) << "the run scanned the directory it started in";
    EXPECT_TRUE(std::filesystem::is_empty(other));
    EXPECT_EQ(window.RegistreU->ReadString("Settings", "lastUpdate1", "none"), "none");
    // The time of the update is stored under server 3, where the run began, though server 1 is
    // selected by now.
    EXPECT_NE(window.RegistreU->ReadString("Settings", "lastUpdate3", "none"), "none");
}

TEST_F(Connected, ClosingTheWindowDuringADownloadCancelsTheRunAndLeavesNoPartialFile) {
    std::atomic<bool> transferBegun{false};
    server.server.Get(patchListRoute, [](const httplib::Request&, httplib::Response& response) {
        // The client directory has no big.bin, so the run has to download it.
        response.set_content("[CRITICAL]\r\n\\big.bin;0CC175B9C0F1B6A831C399E269772661\r\n[NORMAL]\r\n", "text/plain");
    });
    server.server.Get("/patchlist_3/+big\\.bin\\.zip", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& sink) {
            // Four bytes arrive before the stall, enough for the run to have begun a partial file.
            sink.write("BZh9", 4);
            transferBegun = true;
            server.stall(std::chrono::seconds(30));
            // Returning false makes the server drop the connection instead of finishing the
            // response.
            return false;
        });
    });
    auto& window = createConnected();
    window.show();
    window.doUpdate();
    ASSERT_TRUE(serveEventsUntil([&] { return transferBegun.load() && labelText("STATUS") == "Download : big.bin"; }));

    QElapsedTimer timer;
    timer.start();
    // Closing must cancel the run and wait for its thread, or the thread could go on using a
    // window that is gone.
    window.close();
    // Well below the 30 s stall, so the close cannot have waited for the server.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.th, nullptr);
    EXPECT_TRUE(window.canUpdate);
    // Neither the partial archive nor an unpacked file may remain; the relative names refer to the
    // client directory.
    EXPECT_FALSE(std::filesystem::exists("big.bin.zip"));
    EXPECT_FALSE(std::filesystem::exists("big.bin"));
}

}  // namespace
}  // namespace arvenhold::testing
