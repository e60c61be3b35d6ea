#include "tests/window/WindowFixture.h"

#include "app/StatusTexts.h"

#include <fstream>

namespace arvenhold::testing {
namespace {

// The worker joins the base URL (ending in a slash) and "/patchlist.patchl".
const std::string patchListRoute = "/patchlist_3/+patchlist\\.patchl";

class Connected : public WindowTest {
protected:
    // Server 3's patch list lists nothing; the requests for it are counted.
    void serveEmptyPatchList() {
        server.server.Get(patchListRoute, [this](const httplib::Request&, httplib::Response& response) {
            ++patchListRequests;
            response.set_content("[CRITICAL]\r\n[NORMAL]\r\n", "text/plain");
        });
    }
    std::atomic<int> patchListRequests{0};

    app::TForm1& createConnected() {
        serve("4\nA\nB\nC\nD\n");
        auto& window = create();
        news->loads.clear();
        return window;
    }
};

TEST_F(Connected, SetServerStoresSelectsEntersTheDirectoryAndReloads) {
    auto one = makeDir("one");
    openStore()->WriteString("Settings", "ClientDirectory1", one.string());
    auto& window = createConnected();

    window.setServer(1);
    EXPECT_EQ(std::filesystem::current_path(), one);
    EXPECT_EQ(window.getURL(), "http://" + hosts.downloadHost + "/patchlist_1/");
    EXPECT_EQ(opacity("SERVER_BUTTON_1_SELECTED"), 1.0f);
    EXPECT_EQ(opacity("SERVER_BUTTON_3_SELECTED"), 0.0f);
    EXPECT_EQ(openStore()->ReadInteger("Settings", "serverNum", 0), 1);

    // Server 2 has no stored directory: server 1's stays current.
    window.setServer(2);
    EXPECT_EQ(std::filesystem::current_path(), one);
    EXPECT_EQ(news->loads, (std::vector<std::string>{"https://news.test/upd/1?lang=eng",
                                                     "https://news.test/upd/2?lang=eng"}));
}

TEST_F(Connected, SetServerOutsideOneToFourChangesOnlyTheNumber) {
    auto& window = createConnected();
    auto before = std::filesystem::current_path();
    for (std::int32_t server : {0, 5, -1}) {
        window.setServer(server);
        EXPECT_EQ(window.serverNum, server);
        EXPECT_EQ(openStore()->ReadInteger("Settings", "serverNum", 99), server);
        EXPECT_EQ(window.getURL(), "http://" + hosts.downloadHost + "/patchlist_3/");
        EXPECT_EQ(opacity("SERVER_BUTTON_3_SELECTED"), 1.0f);
        EXPECT_EQ(std::filesystem::current_path(), before);
    }
    EXPECT_EQ(news->loads.back(), "https://news.test/upd/-1?lang=eng");
}

TEST_F(Connected, ClientDirectoryThatIsEmptyOrGoneLeavesTheDirectory) {
    auto& window = createConnected();
    auto gone = makeDir("gone");
    auto store = openStore();
    store->WriteString("Settings", "ClientDirectory1", "");
    store->WriteString("Settings", "ClientDirectory2", gone.string());
    std::filesystem::remove(gone);
    auto before = std::filesystem::current_path();
    window.setServer(1);
    EXPECT_EQ(std::filesystem::current_path(), before);
    window.setServer(2);
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(openStore()->ReadString("Settings", "ClientDirectory2", ""), gone.string());
}

TEST_F(Connected, LanguageSwitchKeepsTheSharedStatusTextAndReloadsThePage) {
    auto& window = createConnected();
    window.setServer(2);
    window.setStatus(app::statusPatchUpToDate);
    window.refreshStatus();
    news->loads.clear();

    window.setLanguage(0);
    EXPECT_EQ(labelText("STATUS"), "Your patch is up to date.");
    EXPECT_EQ(opacity("RUS_SELECTED"), 1.0f);
    EXPECT_EQ(opacity("ENG_SELECTED"), 0.0f);
    EXPECT_EQ(news->loads, std::vector<std::string>{"https://news.test/upd/2?lang=ru"});
    EXPECT_EQ(openStore()->ReadString("Settings", "language", ""), "0");
}

TEST_F(Connected, LanguageOutsideZeroAndOneShowsNoTextAndLoadsNothing) {
    auto& window = createConnected();
    window.setStatus(app::statusCheckingCompleted);
    window.setLanguage(2);
    EXPECT_EQ(labelText("STATUS"), "");
    EXPECT_EQ(opacity("ENG_SELECTED"), 1.0f);
    EXPECT_TRUE(news->loads.empty());
    EXPECT_EQ(window.newsPageAddress(), "");

    // Codes without a text keep the last text that had one.
    window.setLanguage(1);
    window.setStatus(14);
    window.refreshStatus();
    EXPECT_EQ(labelText("STATUS"), "Checking successfully completed!");
}

struct AddressCase {
    const char* name;
    const char* address;
    bool leaves;
};

class AddressChange : public Connected, public ::testing::WithParamInterface<AddressCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressChange,
    ::testing::Values(AddressCase{"NewsPage", "https://news.test/upd/3?lang=eng", false},
                      AddressCase{"Prefix", "https://news.test/upd", false},
                      AddressCase{"LongerPath", "https://news.test/updates/today", false},
                      AddressCase{"HttpScheme", "http://news.test/upd/3", true},
                      AddressCase{"OtherPath", "https://news.test/shop", true},
                      AddressCase{"OtherHost", "https://example.org/upd", true},
                      AddressCase{"LetterCase", "https://NEWS.test/upd", true},
                      AddressCase{"Shorter", "https://news.te", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Connected, AddressesOfOtherSchemesAreNotHandedToTheShell) {
    auto& window = createConnected();
    window.crmAddressChange("file:///etc/passwd");
    EXPECT_TRUE(shellCalls.empty());
    EXPECT_EQ(news->loads, std::vector<std::string>{"https://news.test/upd"});
}

TEST_F(Connected, StartWithTheGamePresentOpensItInTheClientDirectoryAndMinimises) {
    auto& window = createConnected();
    window.show();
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
    window.canUpdate = false;
    window.START_GAMEClick();
    EXPECT_TRUE(shellCalls.empty());
    EXPECT_EQ(window.th, nullptr);
}

TEST_F(Connected, StartWithoutTheGameRunsAnUpdateOfTheLastChosenKind) {
    serveEmptyPatchList();
    auto& window = createConnected();
    window.criticalCheck = false;

    window.START_GAMEClick();
    EXPECT_FALSE(window.canUpdate);
    EXPECT_NE(window.th, nullptr);
    EXPECT_TRUE(shellCalls.empty());
    ASSERT_TRUE(serveEventsUntil([&] { return visible("CANCEL_BUTTON"); }));
    EXPECT_EQ(scene().image("CANCEL_BUTTON").rect().y(), 390);
    EXPECT_TRUE(visible("FAST_BLOCK"));

    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(idleLook());
    EXPECT_EQ(patchListRequests, 1);
    EXPECT_EQ(labelText("STATUS"), "Your patch is up to date.");
}

TEST_F(Connected, TwoUpdateRequestsInARowMakeOneRun) {
    serveEmptyPatchList();
    auto& window = createConnected();
    window.doUpdate();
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
    ASSERT_TRUE(serveEventsUntil([&] { return transferBegun.load() && visible("CANCEL_BUTTON"); }));
    EXPECT_EQ(scene().image("CANCEL_BUTTON").rect().y(), 420);
    ASSERT_NE(window.th, nullptr);
    ASSERT_FALSE(window.canUpdate);

    QElapsedTimer timer;
    timer.start();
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
    window.canUpdate = false;
    window.SETTINGS_BUTTONClick();
    EXPECT_EQ(dialogs.settingsShown, 2);
}

TEST_F(Connected, ShowErrorOpensTheDialogOnlyWhenTheListWasNotFetched) {
    auto& window = createConnected();
    window.showError();
    EXPECT_EQ(dialogs.errorShown, 0);
    window.isConnected = false;
    window.showError();
    EXPECT_EQ(dialogs.errorShown, 1);
}

TEST_F(Connected, DraggingTheBackgroundMovesTheWindowAndTheSettingsDialog) {
    auto& window = createConnected();
    window.move(300, 200);
    form->dispatcher().buttonPressed(Qt::RightButton, QPointF(510.9, 20.2));
    form->dispatcher().pointerMoved(QPointF(515.7, 18.0));
    EXPECT_EQ(window.pos(), QPoint(305, 198));
    EXPECT_EQ(dialogs.settingsPosition, QPoint(310, 196));
    form->dispatcher().buttonReleased(Qt::RightButton, QPointF(515.7, 18.0));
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

}  // namespace
}  // namespace arvenhold::testing
