#pragma once

#include <QColor>

#include <array>

// The fixed 16-colour palette behind every colour setting (CLR_MESSAGE ...). Needs QtGui:
// link tarvex_palette.

inline constexpr std::array<QRgb, 16> PaletteRgb = {
    qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),     qRgb(0, 128, 128),
    qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0),   qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),     qRgb(0, 255, 255),
    qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0),   qRgb(255, 255, 255),
};

// The colour of a colour index. The Setup dialog lets a user store any number, so an index
// outside 0..15 gives black (index 0) rather than failing.
inline QColor PaletteColour(int index)
{
    return QColor(index >= 0 && index < int(PaletteRgb.size()) ? PaletteRgb[index] : PaletteRgb[0]);
}
