/*
 * Covers choosing a game folder from two sides. TSelectDir runs against a fake picker, which shows
 * the instruction it passes for each language and the text it returns. The Qt picker is checked
 * through configureFolderDialog alone, by reading the properties of a dialog that is never opened.
 */
#include "core/LauncherState.h"
#include "dialogs/QtFolderBrowser.h"
#include "dialogs/SelectDir.h"
#include "tests/dialogs/DialogFakes.h"
#include "tests/dialogs/OffscreenApplication.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace arvenhold::dialogs {
namespace {

struct LanguageCase {
    std::int32_t language;
    const char* instruction;  // null: no picker may open
};

class SelectDirLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(SelectDirLanguageTest, InstructionFollowsLanguageAndOtherLanguagesOpenNothing) {
    core::LauncherState state;
    state.language = GetParam().language;
    testing::FakeFolderBrowser browser;
    // Queued for the unsupported languages as well: if a picker did open there, this path would
    // come back instead of the empty text.
    browser.answers = {"/games/client"};

    std::string chosen = TSelectDir(state, browser).SelectDirectoryC();

    if (GetParam().instruction) {
        // Must be an ASSERT, since front() on an empty vector is undefined.
        ASSERT_EQ(browser.instructions.size(), 1u);
        EXPECT_EQ(browser.instructions.front(), GetParam().instruction);
        EXPECT_EQ(chosen, "/games/client");
    } else {
        EXPECT_TRUE(browser.instructions.empty());
        EXPECT_EQ(chosen, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SelectDirLanguageTest,
                         ::testing::Values(LanguageCase{0, "Выберите каталог"}, LanguageCase{1, "Choose Directory"},
                                           LanguageCase{2, nullptr}, LanguageCase{-1, nullptr}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             // The index is used because test names may not contain a minus sign;
                             // language -1 becomes language3.
                             return "language" + std::to_string(info.index);
                         });

TEST(SelectDirTest, CancelGivesEmptyTextAndNothingIsKeptBetweenCalls) {
    core::LauncherState state;
    state.language = 1;
    testing::FakeFolderBrowser browser;
    // The second, empty answer is the cancel. State and browser are shared by both calls, so a
    // path remembered from the first would show up in the second.
    browser.answers = {"/first", ""};

    EXPECT_EQ(TSelectDir(state, browser).SelectDirectoryC(), "/first");
    EXPECT_EQ(TSelectDir(state, browser).SelectDirectoryC(), "");
}

TEST(QtFolderBrowserTest, DialogPicksFoldersOnlyWithoutNewFolderButtonOrPreselection) {
    offscreenApplication();
    QFileDialog dialog;
    configureFolderDialog(dialog, QStringLiteral("Choose Directory"));

    EXPECT_EQ(dialog.windowTitle(), "Choose Directory");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog.testOption(QFileDialog::ReadOnly));
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);

    // Found by the object name inside Qt's own dialog; a native one would have no such child.
    auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
    ASSERT_NE(newFolder, nullptr);
    // isHidden tells that the button itself was hidden. isVisible would be false in any case,
    // because the dialog is not shown.
    EXPECT_TRUE(newFolder->isHidden());
    EXPECT_FALSE(newFolder->isEnabled());

    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The expected start depends on the machine: the desktop folder where it exists, otherwise the
    // home folder.
    QString expectedStart = QDir(desktop).exists() ? desktop : QDir::homePath();
    EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(expectedStart).absolutePath());
}

}  // namespace
}  // namespace arvenhold::dialogs
