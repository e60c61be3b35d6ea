/*
 * Runs the settings dialog through opening, choosing a folder, applying and closing, and checks
 * the labels, the stored keys and the working directory of the process. Showing the form reads the
 * keys of the server in state_.serverNum; a choice stays pending until Apply stores it under that
 * server's key and enters the folder. Tests therefore set the store and the state before they show
 * the form. Clicks go through the dispatcher at fixed scene points, and the last cases check
 * placement, text contrast and hover fades.
 */
#include "core/LauncherState.h"
#include "dialogs/ProcessDirectory.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/SettingsForm.h"
#include "skin/SkinPictures.h"
#include "tests/dialogs/DialogFakes.h"
#include "tests/dialogs/OffscreenApplication.h"
#include "tests/dialogs/PointerActions.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace arvenhold::dialogs {
namespace {

namespace fs = std::filesystem;

// Scene coordinates, one on each control the tests click; the last one hits only the background.
const QPointF applyPoint(344, 281);
const QPointF browsePoint(470, 251);
const QPointF closePoint(508, 138);
const QPointF backgroundPoint(20, 20);

// A settings dialog over a store in memory, a fake folder picker and a
// temporary tree: the process starts in "start"; "chosen" is a second folder.
class SettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        offscreenApplication();
        // Remembered because the tests change the working directory, which belongs to the whole
        // process and would carry over into later cases.
        original_ = fs::current_path();
        // mkdtemp writes the final name over the six X's, so it needs a buffer of its own that can
        // be changed.
        std::string pattern = (fs::temp_directory_path() / "dialogs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Resolves symbolic links, since the system reports the working directory in resolved form
        // and the tests compare the two as text.
        root_ = fs::canonical(pattern);
        fs::create_directory(root_ / "start");
        fs::create_directory(root_ / "chosen");
        // The process must stand in "start" before the form is shown, as the directory label falls
        // back to the current directory.
        fs::current_path(root_ / "start");
        state_.RegistreU = &store_;
        state_.language = 1;
        state_.serverNum = 1;
        form_ = std::make_unique<TForm2>(state_, host_, nullptr, &browser_, &clock_);
    }

    void TearDown() override {
        form_.reset();
        // Leaves the temporary tree before it is deleted, so the process does not stand in a
        // removed folder.
        fs::current_path(original_);
        fs::remove_all(root_);
    }

    std::string dirText(const char* name) const { return (root_ / name).string(); }

    void press(QPointF point, Qt::MouseButton button = Qt::LeftButton) {
        testing::pressAt(form_->dispatcher(), point, button);
    }
    void release(QPointF point, Qt::MouseButton button = Qt::LeftButton) {
        testing::releaseAt(form_->dispatcher(), point, button);
    }
    void click(QPointF point) {
        press(point);
        release(point);
    }
    // Queues the picker's answer first, then clicks Browse, which asks for it. An empty answer
    // stands for a cancelled picker.
    void choose(const std::string& answer) {
        browser_.answers.push_back(answer);
        click(browsePoint);
    }
    // The labels are filled on showing, so a changed server is seen only after the form is hidden
    // and shown again.
    void reopen() {
        form_->hide();
        form_->show();
    }
    QString label(const char* name) const { return form_->scene().label(QString::fromLatin1(name)).text(); }

    testing::MemorySettingsStore store_;
    core::LauncherState state_;
    testing::FakeSettingsHost host_;
    testing::FakeFolderBrowser browser_;
    testing::ManualClock clock_;
    std::unique_ptr<TForm2> form_;
    fs::path original_;
    fs::path root_;
};

TEST_F(SettingsFormTest, ShowingReadsTheSelectedServersKeys) {
    // Both servers get different values, so a label read from the wrong server's key would show.
    store_.WriteString("Settings", "lastUpdate1", "01.01.2024 08:00:00");
    store_.WriteString("Settings", "ClientDirectory1", "/games/one");
    store_.WriteString("Settings", "lastUpdate2", "02.03.2024 10:11:12");
    store_.WriteString("Settings", "ClientDirectory2", "/games/two");
    state_.serverNum = 2;

    form_->show();

    EXPECT_EQ(label("ServerSelected"), "Beta");
    EXPECT_EQ(label("lastUpdate"), "02.03.2024 10:11:12");
    EXPECT_EQ(label("Label1"), "/games/two");
}

TEST_F(SettingsFormTest, MissingKeysShowUnknownAndTheCurrentDirectory) {
    // Only server 1 has keys. Server 2 must not borrow them but fall back to "unknown" and the
    // working directory.
    store_.WriteString("Settings", "lastUpdate1", "01.01.2024 08:00:00");
    store_.WriteString("Settings", "ClientDirectory1", "/games/one");
    state_.serverNum = 2;

    form_->show();

    EXPECT_EQ(label("lastUpdate"), "unknown");
    EXPECT_EQ(label("Label1").toStdString(), dirText("start"));
}

TEST_F(SettingsFormTest, StoredEmptyDirectoryShowsAnEmptyLabel) {
    // A key that holds an empty text counts as present, so the label stays empty instead of
    // falling back to the working directory as for a missing key.
    store_.WriteString("Settings", "ClientDirectory1", "");
    form_->show();
    EXPECT_EQ(label("Label1"), "");
}

TEST_F(SettingsFormTest, ServerOutsideOneToFourKeepsLabelsAndStoresNothing) {
    store_.WriteString("Settings", "lastUpdate1", "01.01.2024 08:00:00");
    // This showing, still for server 1, fills the labels that the invalid servers below must leave
    // alone. No directory is stored, so Label1 shows "start".
    form_->show();
    store_.writes.clear();

    // 0 and 5 lie just outside the valid range, and -2 covers negative numbers. The server name is
    // emptied while the other two labels keep their text.
    for (std::int32_t server : {0, 5, -2}) {
        state_.serverNum = server;
        reopen();
        EXPECT_EQ(label("ServerSelected"), "") << server;
        EXPECT_EQ(label("lastUpdate"), "01.01.2024 08:00:00") << server;
        EXPECT_EQ(label("Label1").toStdString(), dirText("start")) << server;
    }

    // Applying still enters the chosen folder and hides the dialog; just the store is left out, as
    // there is no key for such a server.
    choose(dirText("chosen"));
    click(applyPoint);

    EXPECT_TRUE(store_.writes.empty());
    EXPECT_EQ(currentDirectoryText(), dirText("chosen"));
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(SettingsFormTest, ValidChoiceIsStoredForTheSelectedServerAndEntered) {
    state_.serverNum = 2;
    form_->show();
    choose(dirText("chosen"));
    EXPECT_EQ(label("Label1").toStdString(), dirText("chosen"));

    click(applyPoint);

    // Exactly one write, under the key ending in the selected server's number.
    ASSERT_EQ(store_.writes.size(), 1u);
    EXPECT_EQ(store_.writes[0].first, "ClientDirectory2");
    EXPECT_EQ(store_.writes[0].second, dirText("chosen"));
    EXPECT_EQ(currentDirectoryText(), dirText("chosen"));
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(SettingsFormTest, ApplyingWithoutAChoiceAtThisOpeningKeepsTheStoredDirectory) {
    form_->show();
    choose(dirText("chosen"));
    click(applyPoint);
    ASSERT_EQ(store_.writes.size(), 1u);
    // The first apply moved the process to "chosen". Going back makes a second, unwanted move
    // visible in the directory check at the end.
    fs::current_path(root_ / "start");

    // The next opening, for another server, applies without choosing: the
    // folder chosen for server 1 must not land on server 2.
    state_.serverNum = 2;
    store_.WriteString("Settings", "ClientDirectory2", "/games/two");
    // Drops the writes made so far, including this setup, so the log shows just what the second
    // apply does.
    store_.writes.clear();
    form_->show();
    EXPECT_EQ(label("Label1"), "/games/two");
    click(applyPoint);

    EXPECT_TRUE(store_.writes.empty());
    EXPECT_EQ(store_.stored("ClientDirectory2"), "/games/two");
    EXPECT_EQ(currentDirectoryText(), dirText("start"));
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(SettingsFormTest, CancelledChoiceLeavesTheLabelShowingWhatApplyKeeps) {
    store_.WriteString("Settings", "ClientDirectory1", "/games/one");
    store_.writes.clear();
    form_->show();
    // A cancelled picker is no choice: the label keeps the stored path, and applying neither
    // writes nor changes directory, even though "/games/one" is stored.
    choose("");
    EXPECT_EQ(label("Label1"), "/games/one");
    click(applyPoint);
    EXPECT_TRUE(store_.writes.empty());
    EXPECT_EQ(currentDirectoryText(), dirText("start"));

    // A cancel after a choice keeps that choice.
    form_->show();
    choose(dirText("chosen"));
    choose("");
    EXPECT_EQ(label("Label1"), QString::fromStdString(dirText("chosen")));
    click(applyPoint);
    EXPECT_EQ(store_.stored("ClientDirectory1"), dirText("chosen"));
    EXPECT_EQ(currentDirectoryText(), dirText("chosen"));
}

TEST_F(SettingsFormTest, LongPathsAreElidedKeepingTheirEndWithTheWholePathAsToolTip) {
    const std::string deep = "/home/player/Games/a-rather-long-folder-name/another-long-folder/client-of-server-one";
    store_.WriteString("Settings", "ClientDirectory1", deep);
    form_->show();
    const skin::LabelControl& path = form_->scene().label(QStringLiteral("Label1"));
    // U+2026 is the ellipsis. It stands at the start because the end of a path, the client's own
    // folder, tells more than its beginning.
    EXPECT_TRUE(path.shownText().startsWith(QChar(0x2026))) << path.shownText().toStdString();
    EXPECT_TRUE(path.shownText().endsWith("/client-of-server-one")) << path.shownText().toStdString();
    // Measured with the label's own font, so the check holds whichever font the machine supplies.
    EXPECT_LE(QFontMetricsF(path.font()).horizontalAdvance(path.shownText()), path.rect().width());
    // The first point lies on the path label, the second on the server name, which fits and so has
    // no tool tip.
    EXPECT_EQ(form_->scene().toolTipAt(QPointF(300, 249)).toStdString(), deep);
    EXPECT_TRUE(form_->scene().toolTipAt(QPointF(300, 160)).isEmpty()) << "a short server name needs none";
}

TEST_F(SettingsFormTest, ChoiceThatCannotBeEnteredIsNeitherStoredNorEntered) {
    // The temporary stream closes at the end of this statement, so the file exists before the loop
    // starts.
    std::ofstream(root_ / "plain-file") << "not a folder";
    // Two ways to fail: a path that does not exist, and one that exists but is no folder.
    for (const char* name : {"missing", "plain-file"}) {
        form_->show();
        choose(dirText(name));
        click(applyPoint);

        EXPECT_TRUE(store_.writes.empty()) << name;
        EXPECT_EQ(currentDirectoryText(), dirText("start")) << name;
        EXPECT_FALSE(form_->isVisible()) << name;
    }
    // One request for each of the two passes: applying did ask to enter the folder, and the
    // failure kept it out of the store.
    EXPECT_EQ(host_.enterRequests, 2);
}

TEST_F(SettingsFormTest, OnlyAPrimaryPressAndReleaseOnApplyApplies) {
    form_->show();
    choose(dirText("chosen"));

    // A press elsewhere with the release on Apply, then a full right click: neither may apply the
    // pending choice, and the dialog stays open for the proper click below.
    press(backgroundPoint);
    release(applyPoint);
    press(applyPoint, Qt::RightButton);
    release(applyPoint, Qt::RightButton);
    EXPECT_TRUE(store_.writes.empty());
    EXPECT_TRUE(form_->isVisible());

    press(applyPoint);
    release(applyPoint);
    EXPECT_EQ(store_.stored("ClientDirectory1"), dirText("chosen"));
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(SettingsFormTest, CloseMarkHidesWithoutStoring) {
    form_->show();
    choose(dirText("chosen"));

    // The choice is still pending here; closing drops it, so it is neither stored nor entered.
    click(closePoint);

    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(store_.writes.empty());
    EXPECT_EQ(currentDirectoryText(), dirText("start"));
}

TEST_F(SettingsFormTest, BrowseOnlyOnLeftClickAndWithTheLanguagesInstruction) {
    form_->show();
    // Set after showing, so the instruction must be picked when the picker opens, not when the
    // dialog does.
    state_.language = 0;
    press(browsePoint, Qt::RightButton);
    release(browsePoint, Qt::RightButton);
    EXPECT_TRUE(browser_.instructions.empty());

    choose(dirText("chosen"));
    ASSERT_EQ(browser_.instructions.size(), 1u);
    EXPECT_EQ(browser_.instructions[0], "Выберите каталог");

    // No picker for another language: an empty result, which changes nothing.
    state_.language = 2;
    choose(dirText("start"));
    EXPECT_EQ(browser_.instructions.size(), 1u);
    EXPECT_EQ(label("Label1"), QString::fromStdString(dirText("chosen")));
}

TEST_F(SettingsFormTest, ShowingPlacesTheDialogOverTheMainWindow) {
    host_.position = QPoint(300, 200);
    form_->show();
    EXPECT_EQ(form_->Left(), 300);
    EXPECT_EQ(form_->Top(), 200);

    // The main window's drag moves the dialog, shown or not.
    form_->setLeft(310);
    form_->setTop(196);
    EXPECT_EQ(form_->Left(), 310);
    EXPECT_EQ(form_->Top(), 196);

    // A new showing takes the main window's place again and forgets where the dialog was moved to,
    // here from (310, 196) to (40, 60).
    host_.position = QPoint(40, 60);
    reopen();
    EXPECT_EQ(form_->pos(), QPoint(40, 60));
}

// Contrast ratio of two colours as the WCAG define it.
double contrast(QColor a, QColor b) {
    // Turns each channel, from 0 to 1, into linear light and weighs the three into one brightness;
    // the weights add up to 1, so white gives 1 and black 0.
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(SettingsFormTest, TheLabelsTextsContrastWithThePanelBehindThem) {
    const QImage background = skin::skinPicture(pictures::settingsBackground);
    for (const char* name : {"ServerSelected", "lastUpdate", "Label1"}) {
        const skin::LabelControl& label = form_->scene().label(QString::fromLatin1(name));
        // Samples a single pixel of the background picture, at the middle of the label. This works
        // because the picture and the label's rectangle share the same coordinates.
        const QPoint behind = label.rect().center().toPoint();
        EXPECT_GE(contrast(label.colour(), background.pixelColor(behind)), 4.5) << name;
    }
}

TEST_F(SettingsFormTest, CloseMarkAndBrowseButtonFadeThemselvesOnHover) {
    form_->show();
    skin::ImageControl& close = form_->scene().image("CloseIMG");
    skin::ImageControl& browse = form_->scene().image("DirButton");

    form_->dispatcher().pointerMoved(closePoint);
    // Half of a 0.3 second fade, so the opacity is 0.5.
    clock_.now = 0.15;
    form_->animator().tick();
    EXPECT_FLOAT_EQ(close.opacity(), 0.5f);

    // One move both leaves the close mark and enters the browse button. At 0.5 the clock is 0.35
    // seconds further, enough for the one to fade out from half and the other to fade in fully.
    form_->dispatcher().pointerMoved(browsePoint);  // leaves the close mark
    clock_.now = 0.5;
    form_->animator().tick();
    EXPECT_FLOAT_EQ(close.opacity(), 0.0f);
    EXPECT_FLOAT_EQ(browse.opacity(), 1.0f);
}

}  // namespace
}  // namespace arvenhold::dialogs
