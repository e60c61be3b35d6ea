#pragma once

#include <QRect>

// Where the launcher's windows put each picture, in window pixels. The painter
// draws resting looks into the backgrounds at exactly these places, so the hover
// and pressed pictures that fade in on top line up pixel for pixel.
namespace skin::geometry {

inline constexpr QSize windowSize{700, 450};

// Main window.
inline constexpr int topBarHeight = 40;            // rows 0-39
inline constexpr int newsBandTop = 40;             // rows 40-377
inline constexpr int redRuleRow = 378;
inline constexpr QRect englishFlag{537, 11, 28, 18};
inline constexpr QRect russianFlag{571, 11, 28, 18};
inline constexpr QRect settingsIcon{605, 11, 20, 20};
inline constexpr QRect minimiseIcon{655, 12, 14, 14};
inline constexpr QRect closeIcon{673, 12, 14, 14};
inline constexpr QRect fileProgress{21, 391, 398, 19};
inline constexpr QRect totalProgress{21, 420, 398, 19};
inline constexpr QRect startButton{547, 390, 135, 49};
inline constexpr QRect fullCheckButton{435, 390, 90, 19};
inline constexpr QRect quickCheckButton{435, 420, 90, 19};
inline constexpr QRect statusLabel{24, 392, 393, 17};
inline constexpr int tabWidth = 120;
inline constexpr QSize tabSize{120, 40};
inline constexpr QSize separatorSize{1, 39};

// Both dialogs: an opaque panel, inclusive corners 174,121 and 524,321.
inline constexpr QRect dialogPanel{174, 121, 351, 201};

// Settings dialog.
inline constexpr QRect settingsApplyButton{299, 272, 90, 19};
inline constexpr QRect settingsCloseMark{501, 131, 14, 14};
inline constexpr QRect settingsBrowseButton{457, 241, 26, 21};
inline constexpr QRect settingsPathBox{204, 241, 253, 21};   // 204,241 to 456,261
inline constexpr QRect settingsServerLabel{252, 153, 120, 17};
inline constexpr QRect settingsLastUpdateLabel{288, 182, 153, 17};
inline constexpr QRect settingsPathLabel{208, 241, 241, 17};

// Error dialog.
inline constexpr QRect errorOkButton{313, 254, 90, 19};

} // namespace skin::geometry
