#pragma once

#include "skin/ProgressBarWidth.h"

#include <QRect>

// Where the launcher's windows put each control and picture, in window
// pixels: the one source of the window geometry. The layout and the dialogs
// place their controls here; the skin painter draws the resting looks into
// the backgrounds at exactly these places, so the hover and pressed pictures
// that fade in on top line up pixel for pixel; the player's session test reads
// a module generated from this file. Constants only: any thread.
namespace arvenhold::skin::geometry {

inline constexpr QSize windowSize{700, 450};

// Main window.
inline constexpr int topBarHeight = 40;  // rows 0-39
inline constexpr int newsBandTop = 40;   // rows 40-377
inline constexpr int redRuleRow = 378;
// Where start-up places the news page.
inline constexpr QRect newsBand{0, newsBandTop, windowSize.width(), redRuleRow - newsBandTop};
// The container "Layout1": smaller than the window, clips nothing.
inline constexpr QRect layoutContainer{0, 0, 655, 420};
inline constexpr QRect englishFlag{537, 11, 28, 18};
inline constexpr QRect russianFlag{571, 11, 28, 18};
inline constexpr QRect settingsIcon{605, 11, 20, 20};
// Minimise sits 24 pixels (centre to centre) from close, as far as a
// pointer target needs.
inline constexpr QRect minimiseIcon{649, 12, 14, 14};
inline constexpr QRect closeIcon{673, 12, 14, 14};
inline constexpr int progressBarWidth = static_cast<int>(progressBarFullWidth);
inline constexpr QRect fileProgress{21, 391, progressBarWidth, 19};
inline constexpr QRect totalProgress{21, 420, progressBarWidth, 19};
inline constexpr QRect startButton{547, 390, 135, 49};
inline constexpr QRect fullCheckButton{435, 390, 90, 19};
inline constexpr QRect quickCheckButton{435, 420, 90, 19};
inline constexpr QRect statusLabel{24, 392, 393, 17};
// Laid out inside the status line; nothing ever shows it.
inline constexpr QRect filesTotalLabel{169, 421, 100, 17};
inline constexpr int tabWidth = 120;
inline constexpr QSize tabSize{tabWidth, topBarHeight};
inline constexpr QSize separatorSize{1, 39};

// Server tab 1 to 4, its separator on the right and its name label.
constexpr QRect serverTab(int tab) { return {tabWidth * (tab - 1), 0, tabSize.width(), tabSize.height()}; }
constexpr QRect serverSeparator(int tab) { return {tabWidth * tab, 0, separatorSize.width(), separatorSize.height()}; }
constexpr QRect serverNameLabel(int tab) { return {10 + tabWidth * (tab - 1), 10, 100, 20}; }

// Both dialogs: window-sized, with an opaque panel, inclusive corners
// 174,121 and 524,321.
inline constexpr QRect dialogPanel{174, 121, 351, 201};

// Settings dialog.
inline constexpr QRect settingsApplyButton{299, 272, 90, 19};
inline constexpr QRect settingsCloseMark{501, 131, 14, 14};
inline constexpr QRect settingsBrowseButton{457, 241, 26, 21};
inline constexpr QRect settingsPathBox{204, 241, 253, 21};  // 204,241 to 456,261
inline constexpr QRect settingsServerLabel{252, 153, 120, 17};
inline constexpr QRect settingsLastUpdateLabel{288, 182, 153, 17};
inline constexpr QRect settingsPathLabel{208, 241, 241, 17};

// Error dialog.
inline constexpr QRect errorOkButton{313, 254, 90, 19};

}  // namespace arvenhold::skin::geometry
