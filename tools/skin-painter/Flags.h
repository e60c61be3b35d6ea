#pragma once

#include <QImage>

namespace skin {

enum class FlagNation { English, Russian };

// How a 28 x 18 flag button looks: dimmed at rest (drawn into the top bar),
// bright with a pale frame under the pointer, bright with a gold frame when its
// language is the chosen one.
enum class FlagLook { Resting, Hover, Selected };

QImage flagPicture(FlagNation nation, FlagLook look);

}  // namespace skin
