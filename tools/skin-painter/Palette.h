/*
 * Gives the painters one shared set of named colours, so a picture and its hover or pressed
 * version draw on the same values. Being inline, each colour is a single object however many
 * sources include it.
 */
#pragma once

#include <QColor>

// The skin's colours: near-black warm darks, blood reds and a muted gold trim.
namespace skin::palette {

inline const QColor ink{10, 7, 9};
inline const QColor charcoal{22, 16, 19};
inline const QColor smoke{38, 29, 33};
inline const QColor ruleRed{178, 24, 32};
inline const QColor emberRed{220, 44, 44};
inline const QColor gold{196, 160, 96};
inline const QColor paleGold{236, 212, 160};
inline const QColor thistle{216, 191, 216};
inline const QColor floralWhite{255, 250, 240};
inline const QColor crimson{220, 20, 60};
inline const QColor mediumPurple{147, 112, 219};
inline const QColor dialogNavy{20, 12, 51};
// Used for icons painted into the backgrounds.
inline const QColor iconRest{168, 150, 150};
inline const QColor iconLight{250, 244, 240};
inline const QColor iconDark{110, 92, 94};
inline const QColor iconBlue{96, 168, 255};
inline const QColor lightBlue{150, 205, 255};

}  // namespace skin::palette
