#pragma once

#include "text/IrcFormatting.h"

#include <QColor>

// The 16-colour palette behind every colour setting (CLR_MESSAGE ...) and the Setup legend: the
// classic colours 0..15 of the colour code that lines carry, so that index 4 in a setting and
// colour code 4 typed in a line are the same red. Needs QtGui: link tarvex_palette.

inline constexpr int PaletteSize = 16;

// The colour of a colour index. The Setup dialog lets a user store any number, so an index
// outside 0..15 gives black (index 1) rather than failing.
inline QColor PaletteColour(int index)
{
    constexpr int Black = 1;
    return QColor::fromRgb(IrcColourRgb(index >= 0 && index < PaletteSize ? index : Black));
}
