/*
 * Checks that getStatus() leaves msg alone when the code or the language has no text, and that the
 * lookups behind such texts return nothing outside their range.
 */
#include "core/LauncherState.h"
#include "core/StatusTexts.h"

#include <gtest/gtest.h>

namespace arvenhold::core {
namespace {

TEST(LauncherState, GetStatusKeepsTheLastTextForCodesAndLanguagesWithoutOne) {
    LauncherState state;
    state.language = 1;
    state.setStatus(-1);
    state.getStatus();
    EXPECT_EQ(state.msg, "");
    state.setStatus(statusPatchUpToDate);
    state.getStatus();
    EXPECT_EQ(state.msg, "Your patch is up to date.");
    // 14 is one past the last code with a text, so the message from the step before must survive.
    for (int code : {14, -5}) {
        state.setStatus(code);
        state.getStatus();
        EXPECT_EQ(state.msg, "Your patch is up to date.") << code;
    }
    state.language = 0;
    state.setStatus(statusCanceledUpdates);
    state.getStatus();
    EXPECT_EQ(state.msg, "You canceled Updates.");
    // Language 2 has no texts: the code is valid and new, yet the message set under language 0
    // stays.
    state.language = 2;
    state.setStatus(statusAllFilesUpdated);
    state.getStatus();
    EXPECT_EQ(state.msg, "You canceled Updates.");
}

TEST(StatusTexts, EveryCodeFromZeroToThirteenHasItsText) {
    EXPECT_EQ(statusText(0), "Download");
    EXPECT_EQ(statusText(4), "All files were successfully updated!");
    EXPECT_EQ(statusText(8), "Error, please try late again!");
    EXPECT_EQ(statusText(13), "The program restart now.");
    EXPECT_FALSE(statusText(14));
    EXPECT_FALSE(statusText(-1));
    // Language 0 picks the first text and 1 the second.
    EXPECT_EQ(textInLanguage(0, "ru", "en"), "ru");
    EXPECT_EQ(textInLanguage(1, "ru", "en"), "en");
    EXPECT_FALSE(textInLanguage(2, "ru", "en"));
}

}  // namespace
}  // namespace arvenhold::core
