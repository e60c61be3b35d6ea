/*
 * Drives the main window's skin with simulated pointer moves, presses and releases at times set by
 * hand, then checks image opacities and the list of recorded actions. An event starts its fades at
 * the clock's current time, and at() sets that time and ticks the animator, so each event is timed
 * by the at() before it. Opacities sampled in mid-fade pin the fade lengths. Some tests hook
 * actions.onCall to read or change images while an action runs, which shows whether the action
 * comes before or after the fades of a release.
 */
#include "skin/MainWindowLooks.h"
#include "tests/skin/MainWindowSkinFixture.h"

namespace arvenhold::skin {
namespace {

using Calls = std::vector<std::string>;
// Margin for opacities read in mid-fade, which depend on elapsed time; a finished fade lands on
// its target and can be compared exactly.
constexpr float tolerance = 1e-5f;

class MainWindowButtonsTest : public testing::MainWindowSkinFixture {};

// The names of three images stacked in one place, and a point that lies inside them.
struct ActionButton {
    const char* resting;
    const char* hover;
    const char* pressed;
    QPointF place;
};

// These places repeat the fixture's start, fullCheck and quickCheck, whose protected access keeps
// them out of reach at namespace scope, so both sets must change together.
const ActionButton startButton{"START_GAME", "START_ON", "START_PRESS", {614, 414}};
const ActionButton fullCheckButton{"UPDATE_BUTTON", "UPDATE_ON", "UPDATE_PRESS", {480, 399}};
const ActionButton quickCheckButton{"FAST_BUTTON", "FAST_ON", "FAST_PRESS", {480, 429}};

TEST_F(MainWindowButtonsTest, LeavingAnActionButtonSoonAfterEnteringJumpsThenFadesBackOverItsDuration) {
    for (const ActionButton& button : {startButton, fullCheckButton, quickCheckButton}) {
        SCOPED_TRACE(button.resting);
        at(0);
        move(button.place);
        // The enter fade lasts 0.2 s, so after 0.05 s it is a quarter done: hover 0.25, resting
        // 0.75.
        at(0.05);
        EXPECT_NEAR(opacity(button.resting), 0.75f, tolerance);
        EXPECT_NEAR(opacity(button.hover), 0.25f, tolerance);

        // Leaving in mid-fade first jumps both images to the enter fade's targets and then fades
        // back from there. The leave starts at 0.05, so 0.15 is half of its 0.2 s and 0.26 is just
        // past its end.
        move(background);
        EXPECT_EQ(opacity(button.resting), 0.0f);
        EXPECT_EQ(opacity(button.hover), 1.0f);
        at(0.15);
        EXPECT_NEAR(opacity(button.resting), 0.5f, tolerance);
        EXPECT_NEAR(opacity(button.hover), 0.5f, tolerance);
        at(0.26);
        EXPECT_EQ(opacity(button.resting), 1.0f);
        EXPECT_EQ(opacity(button.hover), 0.0f);
        // The next button rewinds the clock to 0, so no fade may still be running here.
        EXPECT_FALSE(skin.animator().running());
    }
    EXPECT_TRUE(actions.calls.empty());
}

TEST_F(MainWindowButtonsTest, APressDraggedOntoAnotherControlRunsNothingThere) {
    // Each drag presses at the first point and releases at the second. The last two begin on the
    // background, so they are window drags whose release must not reach the control under it.
    const struct {
        QPointF from, to;
    } drags[] = {{start, fullCheck},  {fullCheck, quickCheck}, {tab(1), close},     {tab(2), tab(3)},
                 {english, minimise}, {settings, start},       {background, close}, {background, tab(4)}};
    image("SERVER_BUTTON_3_SELECTED").setOpacity(1);
    for (const auto& drag : drags) {
        SCOPED_TRACE(::testing::PrintToString(std::pair(drag.from.x(), drag.to.x())));
        at(0);
        move(drag.from);
        press(drag.from);
        move(drag.to);
        release(drag.to);
        move(background);
        // One second outlasts the fades of this drag before the next one sets the clock back to 0.
        at(1);
        EXPECT_TRUE(actions.calls.empty());
    }
    EXPECT_EQ(opacity("UPDATE_PRESS"), 0.0f) << "full check left through its leave";
    EXPECT_EQ(opacity("UPDATE_BUTTON"), 1.0f);
    EXPECT_EQ(opacity("SERVER_BUTTON_2_SELECTED"), 0.0f) << "a tab pressed and left fades back";
    EXPECT_EQ(opacity("SERVER_BUTTON_3_SELECTED"), 1.0f);
}

TEST_F(MainWindowButtonsTest, PressOnAButtonAndReleaseOverTheBackgroundRunsNoAction) {
    const struct {
        QPointF place;
        const char* pressed;
    } buttons[] = {{start, "START_PRESS"},     {fullCheck, "UPDATE_PRESS"},
                   {quickCheck, "FAST_PRESS"}, {settings, "SETTINGS_PRESS"},
                   {minimise, "MIN_PRESS"},    {close, "EXIT_PRESS"},
                   {english, "ENG_SELECTED"},  {tab(2), "SERVER_BUTTON_2_SELECTED"}};
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.pressed);
        at(0);
        move(button.place);
        press(button.place);
        move(background);
        release(background);
        // A press that began on a control must not turn into a window drag, so this further move
        // leaves the window where it was.
        move(QPointF(background.x() + 40, background.y() + 30));
        at(1);
        EXPECT_TRUE(actions.calls.empty());
        EXPECT_EQ(actions.window, QPoint(300, 200)) << "no drag";
        // Only the six _PRESS overlays are checked here; the flag and the tab use a _SELECTED
        // image as their pressed look.
        if (std::string(button.pressed).find("SELECTED") == std::string::npos) {
            EXPECT_EQ(opacity(button.pressed), 0.0f) << "back at rest through the leave";
        }
    }
}

TEST_F(MainWindowButtonsTest, OnlyThePrimaryButtonPressesAControl) {
    for (QPointF place : {fullCheck, quickCheck, close, minimise, tab(1), start, settings, english}) {
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) clickAt(place, button);
    }
    at(1);
    EXPECT_TRUE(actions.calls.empty());
    EXPECT_EQ(opacity("SERVER_BUTTON_1_SELECTED"), 0.0f) << "no pressed look either";
    EXPECT_EQ(opacity("EXIT_PRESS"), 0.0f);

    const struct {
        QPointF place;
        Calls expected;
    } clicks[] = {
        {fullCheck, {"fullCheck"}}, {quickCheck, {"quickCheck"}}, {close, {"close"}},
        {minimise, {"minimise"}},   {tab(3), {"server 3"}},       {start, {"startGame"}},
        {settings, {"settings"}},   {english, {"language 1"}},    {russian, {"language 0"}},
    };
    // The same places do react to the left button, which proves that the points above really hit
    // their controls.
    for (const auto& c : clicks) {
        actions.calls.clear();
        clickAt(c.place);
        EXPECT_EQ(actions.calls, c.expected) << c.place.x() << ", " << c.place.y();
    }
}

TEST_F(MainWindowButtonsTest, ADoubleClickOnStartStartsTheGameOnce) {
    move(start);
    press(start);
    release(start);
    // The third argument marks this press as a double click. The first release has already started
    // the game, and the release after this press must not start it again.
    skin.dispatcher().buttonPressed(Qt::LeftButton, start, true);
    release(start);
    EXPECT_EQ(actions.calls, Calls{"startGame"});
}

TEST_F(MainWindowButtonsTest, CheckButtonsRunTheirActionBeforeStartingTheirFades) {
    float pressedDuringAction = -1;
    float pressedTargetDuringAction = -1;
    // Captures the pressed image's state at the moment the action runs. The press fade is then
    // 0.05 s into its 0.2 s, so opacity is 0.25 and the target is still 1; once release returns,
    // the target is 0. Starting the fades first would show a target of 0 here.
    actions.onCall = [&](const std::string&) {
        pressedDuringAction = opacity("UPDATE_PRESS");
        pressedTargetDuringAction = image("UPDATE_PRESS").fade()->target;
    };
    move(fullCheck);
    press(fullCheck);
    at(0.05);
    release(fullCheck);
    ASSERT_EQ(actions.calls, Calls{"fullCheck"});
    EXPECT_NEAR(pressedDuringAction, 0.25f, tolerance) << "the press fade was still running";
    EXPECT_EQ(pressedTargetDuringAction, 1.0f);
    EXPECT_EQ(image("UPDATE_PRESS").fade()->target, 0.0f);
    at(0.5);
    // Unlike start and cancel, a check button drops its hover look on release, without waiting for
    // the pointer to leave.
    EXPECT_EQ(opacity("UPDATE_BUTTON"), 1.0f) << "at rest although the pointer is still there";
    EXPECT_EQ(opacity("UPDATE_ON"), 0.0f);
    EXPECT_EQ(opacity("UPDATE_PRESS"), 0.0f);
}

TEST_F(MainWindowButtonsTest, StartReleaseRestoresTheRestingImageButLeavesTheHoverImage) {
    move(start);
    press(start);
    at(0.1);
    release(start);
    at(1);
    EXPECT_EQ(opacity("START_GAME"), 1.0f);
    EXPECT_EQ(opacity("START_PRESS"), 0.0f);
    // The hover image keeps full opacity because the pointer has not left the button.
    EXPECT_EQ(opacity("START_ON"), 1.0f);
    EXPECT_EQ(actions.calls, Calls{"startGame"});
}

TEST_F(MainWindowButtonsTest, CancelFadesItsPressedImageOnlyOnReleaseAndCancelsOnClick) {
    // A quick check moves cancel into the quick check's row, so the quickCheck point now hits the
    // cancel button.
    showBusyLook(skin.scene(), true);
    const QPointF cancel = quickCheck;
    move(cancel);
    at(0.2);
    press(cancel);
    // The press came at 0.2 and its fade takes 0.1 s, so it has ended by 0.31.
    at(0.31);
    EXPECT_EQ(opacity("CANCEL_PRESS"), 1.0f) << "0.1 s fade";
    release(cancel);
    at(0.5);
    EXPECT_EQ(actions.calls, Calls{"cancel"});
    EXPECT_EQ(opacity("CANCEL_PRESS"), 0.0f);
    EXPECT_EQ(opacity("CANCEL_ON"), 1.0f) << "hover look stays";
    EXPECT_EQ(opacity("CANCEL_BUTTON"), 0.0f);
    move(background);
    at(0.7);
    EXPECT_EQ(opacity("CANCEL_BUTTON"), 1.0f);
    EXPECT_EQ(opacity("CANCEL_ON"), 0.0f);
}

TEST_F(MainWindowButtonsTest, InTheBusyLookStartAndTheOtherCheckButtonHitOnlyDisabledPictures) {
    // With a full check running, cancel takes the full check's row, while the start and quick
    // check points hit the disabled images START_BLOCK and FAST_BLOCK.
    showBusyLook(skin.scene(), false);
    for (QPointF place : {start, quickCheck}) {
        clickAt(place);
        clickAt(place, Qt::RightButton);
    }
    EXPECT_TRUE(actions.calls.empty());
    clickAt(fullCheck);
    EXPECT_EQ(actions.calls, Calls{"cancel"});
}

TEST_F(MainWindowButtonsTest, BusyLookEndsTheReleaseFadesSoTheButtonIsAtRestWhenShownAgain) {
    move(fullCheck);
    press(fullCheck);
    at(0.3);
    release(fullCheck);
    at(0.35);
    ASSERT_TRUE(image("UPDATE_BUTTON").fading());
    // The release fades began at 0.3 and are still under way. Switching the look must finish them
    // at their targets, or the hidden button would come back half faded.
    showBusyLook(skin.scene(), false);
    EXPECT_FALSE(skin.animator().running());
    EXPECT_EQ(opacity("UPDATE_BUTTON"), 1.0f);
    EXPECT_EQ(opacity("UPDATE_ON"), 0.0f);
    EXPECT_EQ(opacity("UPDATE_PRESS"), 0.0f);
    at(1);
    showIdleLook(skin.scene());
    EXPECT_EQ(opacity("UPDATE_BUTTON"), 1.0f);
    EXPECT_EQ(opacity("UPDATE_ON"), 0.0f);
}

TEST_F(MainWindowButtonsTest, ALeaveThatArrivesAfterTheBusyLookHidTheButtonChangesNothing) {
    move(fullCheck);
    at(0.05);
    // The quick check variant leaves the disabled image, not cancel, at the full check's place.
    showBusyLook(skin.scene(), true);  // the enter fades jump to their targets
    ASSERT_EQ(opacity("UPDATE_BUTTON"), 0.0f);
    ASSERT_EQ(opacity("UPDATE_ON"), 1.0f);
    move(fullCheck + QPointF(1, 0));  // leave to the now hidden button, enter to the disabled image
    at(1);
    EXPECT_EQ(opacity("UPDATE_BUTTON"), 0.0f);
    EXPECT_EQ(opacity("UPDATE_ON"), 1.0f);
    EXPECT_EQ(opacity("UPDATE_PRESS"), 0.0f);
}

TEST_F(MainWindowButtonsTest, TabPressFadesItsSelectedImageOnWhichTheServerSelectionIsSetAtOnce) {
    // Stands in for the server selection: it sets the selected images directly, tab 2 to 1 and the
    // others to 0, without touching a running fade.
    actions.onCall = [this](const std::string&) {
        for (int n = 1; n <= 4; ++n)
            image(QString("SERVER_BUTTON_%1_SELECTED").arg(n).toUtf8().constData()).setOpacity(n == 2 ? 1 : 0);
    };
    image("SERVER_BUTTON_1_SELECTED").setOpacity(1);
    move(tab(2));
    press(tab(2));
    at(0.1);
    EXPECT_NEAR(opacity("SERVER_BUTTON_2_SELECTED"), 1.0f / 3, tolerance);
    release(tab(2));
    EXPECT_EQ(actions.calls, Calls{"server 2"});
    EXPECT_EQ(opacity("SERVER_BUTTON_2_SELECTED"), 1.0f);
    EXPECT_EQ(opacity("SERVER_BUTTON_1_SELECTED"), 0.0f);
    at(0.2);
    // Setting the opacity does not stop the 0.3 s press fade begun at 0. The next tick writes its
    // own value again, so the image drops from 1 to 2/3 at 0.2 before it ends at 1.
    EXPECT_NEAR(opacity("SERVER_BUTTON_2_SELECTED"), 2.0f / 3, tolerance) << "the press fade carries on";
    at(0.31);
    EXPECT_EQ(opacity("SERVER_BUTTON_2_SELECTED"), 1.0f);
    EXPECT_NEAR(opacity("SERVER_BUTTON_2_ON"), 1.0f, tolerance) << "hover faded in over 0.3 s";
}

TEST_F(MainWindowButtonsTest, ATabPressReleasedElsewhereLeavesOnlyTheSelectedServersTabLit) {
    // Server 3 is selected; the release over another tab selects that one as
    // setServer would.
    actions.onCall = [this](const std::string& call) {
        // Takes the number after the seven characters of "server ", so "server 2" gives 2. The
        // other recorded action names would make this throw.
        actions.selected = std::stoi(call.substr(std::string("server ").size()));
        for (int n = 1; n <= 4; ++n) {
            image(QString("SERVER_BUTTON_%1_SELECTED").arg(n).toUtf8().constData())
                .setOpacity(n == actions.selected ? 1 : 0);
        }
    };
    image("SERVER_BUTTON_3_SELECTED").setOpacity(1);
    // Each row expects server 3 to stay lit, also when its own tab is pressed and left. The point
    // (-5, 500) lies outside the window.
    const struct {
        int pressed;
        QPointF end;
        int selected;
    } cases[] = {{1, background, 3},       {1, QPointF(350, 200), 3},
                 {1, QPointF(-5, 500), 3}, {3, background, 3},
                 {1, tab(2), 3},           {4, tab(1), 3}};
    // Time runs on across the cases, and the extra second after each release outlasts the 0.3 s
    // tab fades.
    double now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        move(tab(c.pressed));
        press(tab(c.pressed));
        at(now += 0.1);
        move(c.end);
        release(c.end);
        at(now += 1);
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(opacity(QString("SERVER_BUTTON_%1_SELECTED").arg(n).toUtf8().constData()),
                      n == c.selected ? 1.0f : 0.0f)
                << "tab " << n;
        }
    }
}

TEST_F(MainWindowButtonsTest, WindowButtonsFadeOnlyTheirOverlaysAndActAfterTheFadeStarted) {
    bool pressedFadingAtClose = false;
    // The opposite order to the check buttons: the press overlay is already fading out when close
    // runs.
    actions.onCall = [&](const std::string&) { pressedFadingAtClose = image("EXIT_PRESS").fading(); };
    move(close);
    press(close);
    at(0.2);
    EXPECT_EQ(opacity("EXIT_ON"), 1.0f);
    EXPECT_EQ(opacity("EXIT_PRESS"), 1.0f);
    EXPECT_EQ(opacity("EXIT_BUTTON"), 1.0f) << "the hit image is never faded";
    release(close);
    EXPECT_EQ(actions.calls, Calls{"close"});
    EXPECT_TRUE(pressedFadingAtClose);

    actions.calls.clear();
    move(minimise);
    press(minimise);
    move(close);
    release(close);
    // No move comes before this release, so its own position must decide that it is not a click on
    // close.
    press(close);
    release(minimise);
    EXPECT_TRUE(actions.calls.empty()) << "a press dragged onto the other button";
}

TEST_F(MainWindowButtonsTest, FlagHoverFadesTheHoverImageBeneathTheSelectedOne) {
    image("RUS_SELECTED").setOpacity(1);
    move(russian);
    at(0.12);
    EXPECT_EQ(opacity("RUS"), 1.0f);
    EXPECT_EQ(opacity("RUS_SELECTED"), 1.0f);
    move(english);
    at(0.17);
    // Flag hover fades last 0.1 s. The pointer changed flags at 0.12, so at 0.17 one is halfway
    // out and the other halfway in, while RUS_SELECTED above keeps its opacity.
    EXPECT_NEAR(opacity("RUS"), 0.5f, tolerance);
    EXPECT_NEAR(opacity("ENG"), 0.5f, tolerance);
}

}  // namespace
}  // namespace arvenhold::skin
