/*
 * Sends key events to the scene widget of the settings and error dialogs and checks where the
 * focus goes, what the keys trigger and which names screen readers get. Delivery is synchronous,
 * so an expectation can follow its key at once. Fakes stand in for the store, host, folder picker
 * and clock, so no real picker opens.
 */
#include "core/LauncherState.h"
#include "dialogs/ErrorForm.h"
#include "dialogs/ProcessDirectory.h"
#include "dialogs/SettingsForm.h"
#include "skin/SceneWidget.h"
#include "tests/dialogs/DialogFakes.h"
#include "tests/dialogs/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <memory>

namespace arvenhold::dialogs {
namespace {

// A key pressed while the dialog's scene has the keyboard focus; keys it does
// not take go on to the dialog, as Qt passes them to the parent.
void key(skin::SceneWidget& widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(&widget, &press);
}

// Asks the accessibility interface afresh at each call, so two calls around a language change can
// give different names. The interface is used unchecked: the widget must have one.
QStringList childNames(QWidget& widget) {
    QStringList names;
    QAccessibleInterface* scene = QAccessible::queryAccessibleInterface(&widget);
    for (int i = 0; i < scene->childCount(); ++i) names << scene->child(i)->text(QAccessible::Name);
    return names;
}

class SettingsKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        offscreenApplication();
        state_.RegistreU = &store_;
        state_.language = 1;
        state_.serverNum = 1;
        // Stored before the form is shown, because showing reads the selected server's key; with
        // serverNum 1 that is ClientDirectory1.
        store_.WriteString("Settings", "ClientDirectory1", "/games/one");
        form_ = std::make_unique<TForm2>(state_, host_, nullptr, &browser_, &clock_);
        form_->show();
        // Owned by the form, so valid only as long as form_ lives.
        widget_ = form_->findChild<skin::SceneWidget*>();
    }

    testing::MemorySettingsStore store_;
    core::LauncherState state_;
    testing::FakeSettingsHost host_;
    testing::FakeFolderBrowser browser_;
    testing::ManualClock clock_;
    // Declared after the store, state and fakes it is built from, so it is destroyed before them.
    std::unique_ptr<TForm2> form_;
    skin::SceneWidget* widget_ = nullptr;
};

TEST_F(SettingsKeyboardTest, TabReachesBrowseApplyAndCloseAndEnterPressesThem) {
    ASSERT_NE(widget_, nullptr);
    // The folder to choose is the one the process is already in: applying can enter it, and later
    // cases still start from the same directory.
    const std::string here = currentDirectoryText();
    key(*widget_, Qt::Key_Tab);
    EXPECT_EQ(form_->scene().focus().current()->name(), "DirButton");
    // The fake picker answers from this list, so the answer must be queued before Return opens it.
    browser_.answers.push_back(here);
    key(*widget_, Qt::Key_Return);
    EXPECT_EQ(form_->chosenDirectory(), here);
    // The order is DirButton, ApplyButton, CloseIMG: two steps land on the close mark, and one
    // step back shows what lies between.
    key(*widget_, Qt::Key_Tab);
    key(*widget_, Qt::Key_Tab);
    EXPECT_EQ(form_->scene().focus().current()->name(), "CloseIMG");
    key(*widget_, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(form_->scene().focus().current()->name(), "ApplyButton");
    key(*widget_, Qt::Key_Space);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(store_.stored("ClientDirectory1"), here);
}

TEST_F(SettingsKeyboardTest, EscapeClosesAsTheCloseMarkDoes) {
    browser_.answers.push_back("/games/chosen");
    form_->DirButtonClick();
    // Empties the log, so a write found later can only come from Escape. The folder picked above
    // is a pending choice that must be dropped.
    store_.writes.clear();
    key(*widget_, Qt::Key_Escape);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(store_.writes.empty());
}

TEST_F(SettingsKeyboardTest, ScreenReadersHearTheButtonsInTheLanguageAndTheLabelsWithTheirCaptions) {
    EXPECT_TRUE(childNames(*widget_).contains("Change"));
    EXPECT_TRUE(childNames(*widget_).contains("Browse"));
    // The dialog stays open here, so the names must follow the language at the time they are asked
    // for.
    state_.language = 0;
    EXPECT_TRUE(childNames(*widget_).contains("Change")) << "the picture reads Change in either language";
    EXPECT_TRUE(childNames(*widget_).contains(QString::fromUtf8("Обзор")));
    QAccessibleInterface* scene = QAccessible::queryAccessibleInterface(widget_);
    // Without this flag the loop would pass even if no child carried the path.
    bool pathFound = false;
    for (int i = 0; i < scene->childCount(); ++i) {
        QAccessibleInterface* child = scene->child(i);
        if (child->text(QAccessible::Name) != "/games/one") continue;
        pathFound = true;
        EXPECT_EQ(child->role(), QAccessible::StaticText);
        EXPECT_EQ(child->text(QAccessible::Description), QString::fromUtf8("Расположение файлов игры"));
    }
    EXPECT_TRUE(pathFound);
}

TEST(ErrorKeyboardTest, EnterOnOkEndsTheProgramAndEscapeOnlyHidesTheDialog) {
    offscreenApplication();
    testing::ManualClock clock;
    int closes = 0;
    TForm3 form([] { return QPoint(0, 0); }, [&closes] { ++closes; }, [] { return 1; }, nullptr, &clock);
    form.show();
    auto* widget = form.findChild<skin::SceneWidget*>();
    EXPECT_TRUE(childNames(*widget).contains("OK"));
    // Joined because the message need only be part of the names, not the whole name of one child.
    EXPECT_TRUE(childNames(*widget).join(' ').contains("Error while connecting to the server!"));
    key(*widget, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closes, 0);
    form.show();
    key(*widget, Qt::Key_Tab);
    // Key_Enter is the keypad's key; the settings case above presses Key_Return.
    key(*widget, Qt::Key_Enter);
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace arvenhold::dialogs
