#pragma once
// The colours that the core's forms share.
#include "Colors.h"

constexpr TColor ThemeColorDark = 0x0037371C;
constexpr TColor ThemeColorLight = 0x00717139;
constexpr TColor ThemeColorButton = 0x00717139;
// The print, template and report dialogs name the same two colours.
constexpr TColor DialogBackColor = ThemeColorDark;
constexpr TColor DialogAccentColor = ThemeColorLight;
// Selections of the browser panels, and the text of a loaded series in their trees.
constexpr TColor DialogSelectColor = 0x00717139;
constexpr TColor LoadedSeriesTextColor = 0x0080FFFF;
