/*
 * Checks how the launcher window comes up, given a server list from a local HTTP server, the
 * stored settings and an optional version check. Each test prepares the fixture first (served
 * text, stored values, hosts, deadline) and then calls create(), because the window reads these
 * while it starts. Without the version check the window is inspected straight after create(). With
 * it, the test runs the event loop until canUpdate turns true, which marks the end of the start-up
 * check.
 */
#include "tests/window/WindowFixture.h"

#include "arvenhold/BuildSettings.h"

namespace arvenhold::testing {
namespace {

using StartUp = WindowTest;

TEST_F(StartUp, WithTheServerListNamesTabsLoadsThePageOnceAndStoresTheDefaults) {
    // Windows line ends must not become part of the names. The blank fourth name completes the
    // five lines that a usable list needs.
    serve("3\r\nAlpha\r\nBeta\r\nGamma\r\n\r\n");
    auto& window = create();

    EXPECT_TRUE(window.isConnected);
    EXPECT_EQ(userAgent, build::userAgent);
    EXPECT_EQ(window.serverCount, 3);
    EXPECT_EQ(labelText("SERVER_NAME_1"), "Alpha");
    EXPECT_EQ(labelText("SERVER_NAME_3"), "Gamma");
    EXPECT_EQ(labelText("SERVER_NAME_4"), "");
    for (const char* name : {"SERVER_NAME_4", "SERVER_SPLIT_4", "SERVER_BUTTON_4"}) EXPECT_FALSE(visible(name)) << name;
    for (const char* name : {"SERVER_NAME_3", "SERVER_SPLIT_3", "SERVER_BUTTON_3"}) EXPECT_TRUE(visible(name)) << name;

    // Comparing the whole list of loads shows that the page was loaded exactly once, with the
    // default server 3 and English.
    EXPECT_EQ(news->loads, std::vector<std::string>{"https://news.test/upd/3?lang=eng"});
    const auto& area = scene().area("ChromiumFMX1");
    EXPECT_TRUE(area.visible());
    EXPECT_EQ(area.rect(), QRectF(0, 40, 700, 338));

    EXPECT_EQ(window.language, 1);
    EXPECT_EQ(window.serverNum, 3);
    EXPECT_EQ(window.getURL(), "http://" + hosts.downloadHost + "/patchlist_3/");
    EXPECT_EQ(opacity("ENG_SELECTED"), 1.0f);
    EXPECT_EQ(opacity("SERVER_BUTTON_3_SELECTED"), 1.0f);
    EXPECT_EQ(labelText("STATUS"), "");
    EXPECT_TRUE(window.canUpdate);
    EXPECT_TRUE(window.criticalCheck);
    auto store = openStore();
    // Nothing was stored before, so these values show that start-up wrote its defaults.
    EXPECT_EQ(store->ReadString("Settings", "Language", ""), "1");
    EXPECT_EQ(store->ReadString("Settings", "serverNum", ""), "3");

    EXPECT_EQ(window.windowTitle(), "Arvenhold");
    EXPECT_EQ(window.size(), QSize(700, 450));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(StartUp, WithoutNetworkKeepsTheDesignTabsHidesTheNewsAndReportsAfterTheVersionCheck) {
    serveNothing();
    checkVersion = true;
    auto& window = create();

    EXPECT_FALSE(window.isConnected);
    EXPECT_FALSE(window.canUpdate);
    // Without a list the tabs keep the texts they were designed with, and all four stay shown.
    for (int tab = 1; tab <= 4; ++tab) {
        EXPECT_EQ(labelText(QString("SERVER_NAME_%1").arg(tab)), QString("SERVER %1").arg(tab));
        EXPECT_TRUE(visible(QString("SERVER_BUTTON_%1").arg(tab)));
    }
    EXPECT_FALSE(scene().area("ChromiumFMX1").visible());
    EXPECT_TRUE(news->loads.empty());
    // create() returns before the version check is over, so the error can be reported only once
    // the event loop runs below.
    EXPECT_EQ(dialogs.errorShown, 0);

    ASSERT_TRUE(serveEventsUntil([&] { return window.canUpdate.load(); }));
    EXPECT_EQ(dialogs.errorShown, 1);
    EXPECT_EQ(labelText("STATUS"), "An error occurred while trying to update.");
}

TEST_F(StartUp, ServerListComesFromTheFirstDownloadHostThatAnswers) {
    serve("3\r\nAlpha\r\nBeta\r\nGamma\r\n\r\n");
    // serve() has already put its address into `hosts`. It is saved so that a refusing host can be
    // placed in front of it.
    const std::string answering = hosts.downloadHost;
    hosts.setDownloadHosts(std::vector<std::string>{refusingHost(), answering});
    auto& window = create();

    EXPECT_TRUE(window.isConnected);
    EXPECT_EQ(labelText("SERVER_NAME_3"), "Gamma");
}

TEST_F(StartUp, AHostThatNeverAnswersCostsTheReadTimeOutAndCountsAsNoNetwork) {
    // This test registers its own handler and starts the server itself, without serve(), so the
    // list request is accepted but left unanswered.
    server.server.Get("/Settings.txt",
                      [this](const httplib::Request&, httplib::Response&) { server.stall(std::chrono::seconds(30)); });
    server.start();
    hosts.downloadHost = server.url("").substr(std::string("http://").size());
    QElapsedTimer timer;
    timer.start();
    auto& window = create();
    // Below the 30 s stall with room for a busy machine: only waiting for
    // the stall itself crosses it.
    EXPECT_LT(timer.elapsed(), 20000);
    // The lower bound shows that the window waited out the list's time-out of 5 s and did not give
    // up at once, with half a second of slack.
    EXPECT_GE(timer.elapsed(), 4500);
    EXPECT_FALSE(window.isConnected);
    EXPECT_TRUE(window.serverSettings.empty());
    EXPECT_FALSE(scene().area("ChromiumFMX1").visible());
}

TEST_F(StartUp, TheWindowShowsAtOnceInTheStartUpLookAndTheWholeCheckEndsByItsDeadline) {
    server.server.Get("/Settings.txt",
                      [this](const httplib::Request&, httplib::Response&) { server.stall(std::chrono::seconds(30)); });
    server.start();
    hosts.downloadHost = server.url("").substr(std::string("http://").size());
    checkVersion = true;
    // create() now returns without waiting for the list, which lets the test see the window in its
    // start-up look.
    waitForServerList = false;
    startUpDeadlineMs = 1500;
    QElapsedTimer timer;
    timer.start();
    auto& window = create();
    EXPECT_LT(timer.elapsed(), 1000) << "the window waits for no request";
    EXPECT_FALSE(window.canUpdate);
    // While the check runs, the *_BLOCK pictures stand in for the buttons, and the cancel button
    // is hidden too.
    for (const char* disabled : {"START_BLOCK", "UPDATE_BLOCK", "FAST_BLOCK"}) EXPECT_TRUE(visible(disabled));
    for (const char* hidden : {"START_GAME", "UPDATE_BUTTON", "FAST_BUTTON", "CANCEL_BUTTON"})
        EXPECT_FALSE(visible(hidden));

    ASSERT_TRUE(serveEventsUntil([&] { return window.canUpdate.load(); }));
    // The list's own time-out (5 s) is still to come.
    EXPECT_LT(timer.elapsed(), 4500);
    // The deadline is 1500 ms, so the end must fall between 1400 and 4500 ms: not before the
    // deadline, and ahead of the list's own time-out.
    EXPECT_GE(timer.elapsed(), 1400);
    EXPECT_FALSE(window.isConnected);
    EXPECT_EQ(dialogs.errorShown, 1);
    EXPECT_TRUE(idleLook());
    EXPECT_EQ(labelText("STATUS"), "An error occurred while trying to update.");
}

TEST_F(StartUp, AVersionCheckThatDoesNotAnswerEndsByTheDeadline) {
    // Registered first, so it answers before the fixture's version text.
    server.server.Get("/Version.txt",
                      [this](const httplib::Request&, httplib::Response&) { server.stall(std::chrono::seconds(30)); });
    serve("4\nA\nB\nC\nD\n");
    checkVersion = true;
    startUpDeadlineMs = 1500;
    QElapsedTimer timer;
    timer.start();
    auto& window = create();
    // The list was answered, so the window counts as connected although the version text hangs.
    // That is why the deadline later brings only the status text and no error dialog.
    EXPECT_TRUE(window.isConnected);
    EXPECT_TRUE(visible("START_BLOCK"));
    ASSERT_TRUE(serveEventsUntil([&] { return window.canUpdate.load(); }));
    EXPECT_LT(timer.elapsed(), 10000) << "the version text's own time-out is 20 s";
    EXPECT_EQ(dialogs.errorShown, 0);
    EXPECT_TRUE(idleLook());
    EXPECT_EQ(labelText("STATUS"), "An error occurred while trying to update.");
}

TEST_F(StartUp, VersionCheckWithTheServiceReachableOpensNoErrorDialog) {
    serve("4\nA\nB\nC\nD\n");
    checkVersion = true;
    auto& window = create();
    ASSERT_TRUE(serveEventsUntil([&] { return window.canUpdate.load(); }));
    EXPECT_EQ(dialogs.errorShown, 0);
    EXPECT_EQ(labelText("STATUS"), "Checking successfully completed!");
}

// One served body and what the tabs should show for it. Tab n is found at index n - 1 in both
// arrays.
struct ListCase {
    const char* name;
    const char* body;
    std::array<const char*, 4> labels;
    std::array<bool, 4> shown;
};

class ServerListAtStartUp : public WindowTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ServerListAtStartUp, NamesAndHidesTabs) {
    serve(GetParam().body);
    create();
    EXPECT_TRUE(form->isConnected);
    // The page loads for each of these bodies, the empty one included: an answer counts as a
    // connection even when the list is unusable.
    EXPECT_EQ(news->loads.size(), 1u);
    for (int tab = 1; tab <= 4; ++tab) {
        EXPECT_EQ(labelText(QString("SERVER_NAME_%1").arg(tab)), GetParam().labels[tab - 1]) << tab;
        EXPECT_EQ(visible(QString("SERVER_BUTTON_%1").arg(tab)), GetParam().shown[tab - 1]) << tab;
        EXPECT_EQ(visible(QString("SERVER_SPLIT_%1").arg(tab)), GetParam().shown[tab - 1]) << tab;
    }
}

// A body of fewer than five lines ("3\nA\nB\nC\n") or a count that is no number changes no tab.
// Counts of 0 and -2 still name the tabs but leave only tab 1 shown, so the first tab stays
// whatever the count.
INSTANTIATE_TEST_SUITE_P(
    Lists, ServerListAtStartUp,
    ::testing::Values(ListCase{"FourServers", "4\nA\nB\nC\nD", {"A", "B", "C", "D"}, {true, true, true, true}},
                      ListCase{"CountThreeFourLines",
                               "3\nA\nB\nC\n",
                               {"SERVER 1", "SERVER 2", "SERVER 3", "SERVER 4"},
                               {true, true, true, true}},
                      ListCase{
                          "EmptyBody", "", {"SERVER 1", "SERVER 2", "SERVER 3", "SERVER 4"}, {true, true, true, true}},
                      ListCase{"CountZero", "0\nOnly\nB\nC\nD\n", {"Only", "B", "C", "D"}, {true, false, false, false}},
                      ListCase{"NegativeCount", "-2\nOnly\n\n\n\n", {"Only", "", "", ""}, {true, false, false, false}},
                      ListCase{"NonNumericCount",
                               "many\nA\nB\nC\nD\n",
                               {"SERVER 1", "SERVER 2", "SERVER 3", "SERVER 4"},
                               {true, true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUp, SelectedServerBeyondTheCountKeepsItsSelection) {
    // Server 4 is stored but the list counts three. The tab disappears, while the selection and
    // the patch address stay on 4.
    openStore()->WriteInteger("Settings", "serverNum", 4);
    serve("3\nA\nB\nC\n\n");
    auto& window = create();
    EXPECT_FALSE(visible("SERVER_BUTTON_4"));
    EXPECT_EQ(opacity("SERVER_BUTTON_4_SELECTED"), 1.0f);
    EXPECT_EQ(window.getURL(), "http://" + hosts.downloadHost + "/patchlist_4/");
}

TEST_F(StartUp, HandEditedStoreValuesGiveDefaultsAndNothingIsLost) {
    auto store = openStore();
    // The keys are spelled differently from the window's own, so this also relies on the store
    // ignoring case.
    store->WriteString("Settings", "LANGUAGE", "2");
    store->WriteString("Settings", "servernum", "seven");
    store->WriteString("Settings", "ClientDirectory3", "/no/such/directory");
    store->WriteString("Settings", "lastUpdate1", "01.02.2025 10:11:12");
    serve("4\nA\nB\nC\nD\n");
    auto& window = create();

    // Language 2 is kept as it is although no picture stands for it, so neither flag is lit and no
    // page is loaded. "seven" is no number and gives the default server 3.
    EXPECT_EQ(window.language, 2);
    EXPECT_EQ(window.serverNum, 3);
    EXPECT_EQ(opacity("ENG_SELECTED"), 0.0f);
    EXPECT_EQ(opacity("RUS_SELECTED"), 0.0f);
    EXPECT_TRUE(news->loads.empty());
    // The stored folder does not exist, so the client directory stays current. canonical()
    // resolves symbolic links, which current_path() has already done.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(clientDir()));
    // Opened again to read what is on disk after start-up: "seven" was replaced by 3, while the
    // unusable folder and the date text are untouched.
    store = openStore();
    EXPECT_EQ(store->ReadString("Settings", "language", ""), "2");
    EXPECT_EQ(store->ReadString("Settings", "serverNum", ""), "3");
    EXPECT_EQ(store->ReadString("Settings", "ClientDirectory3", ""), "/no/such/directory");
    EXPECT_EQ(store->ReadString("Settings", "lastUpdate1", ""), "01.02.2025 10:11:12");
}

TEST_F(StartUp, StoredClientDirectoryBecomesTheCurrentDirectory) {
    auto games = makeDir("games three");
    // Server 3 is the default selection, so its folder is the one that counts. No list is served,
    // so the folder has to be applied without a network.
    openStore()->WriteString("Settings", "ClientDirectory3", games.string());
    serveNothing();
    create();
    EXPECT_EQ(std::filesystem::current_path(), games);
}

TEST_F(StartUp, ServerNumberOutsideOneToFourSelectsNothing) {
    openStore()->WriteInteger("Settings", "serverNum", 7);
    serve("4\nA\nB\nC\nD\n");
    auto& window = create();
    // 7 is a valid number and is kept in the window and in the store. It has no tab to light and
    // no patch address, yet the news page is still asked for server 7.
    EXPECT_EQ(window.serverNum, 7);
    EXPECT_EQ(window.getURL(), "");
    for (int tab = 1; tab <= 4; ++tab) EXPECT_EQ(opacity(QString("SERVER_BUTTON_%1_SELECTED").arg(tab)), 0.0f);
    EXPECT_EQ(news->loads, std::vector<std::string>{"https://news.test/upd/7?lang=eng"});
    EXPECT_EQ(openStore()->ReadString("Settings", "serverNum", ""), "7");
}

}  // namespace
}  // namespace arvenhold::testing
