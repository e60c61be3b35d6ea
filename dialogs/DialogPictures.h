/*
 * Gives the settings and error dialogs one shared set of picture file names. The variables are
 * inline, so every source file that includes them uses the same objects, and QStringLiteral lays
 * out the text at compile time. A renamed picture must be changed here too, since the compiler
 * cannot check the names.
 */
#pragma once

#include <QString>

namespace arvenhold::dialogs {

// File names of the dialogs' pictures among the skin's compiled-in pictures.
namespace pictures {
inline const QString settingsBackground = QStringLiteral("settings_dialog_background.png");
inline const QString settingsApplyHover = QStringLiteral("settings_dialog_apply_hover.png");
inline const QString settingsApplyPressed = QStringLiteral("settings_dialog_apply_pressed.png");
inline const QString settingsCloseHover = QStringLiteral("settings_dialog_close_hover.png");
inline const QString settingsBrowseHover = QStringLiteral("settings_dialog_browse_hover.png");
inline const QString errorBackground = QStringLiteral("error_dialog_background.png");
inline const QString errorOkHover = QStringLiteral("error_dialog_ok_hover.png");
inline const QString errorOkPressed = QStringLiteral("error_dialog_ok_pressed.png");
}  // namespace pictures

}  // namespace arvenhold::dialogs
