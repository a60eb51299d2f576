#pragma once

#include <QColor>
#include <QStringView>

// A nick's own colour, the same in every window and at every start: picked from a fixed set of
// hues by a hash of the nick without regard to case, lighter on a dark background so that it
// stays readable on both. Needs QtGui: link tarvex_palette.
inline QColor NickColour(QStringView nick, bool darkBackground)
{
    // Hues spaced so that neighbours differ; pale yellow is left out, it vanishes on white.
    static constexpr int Hues[] = {0, 25, 120, 150, 175, 200, 220, 245, 270, 290, 315, 340};
    quint32 hash = 2166136261u;   // FNV-1a
    for (const QChar c : nick) {
        hash ^= c.toLower().unicode();
        hash *= 16777619u;
    }
    const int hue = Hues[hash % (sizeof(Hues) / sizeof(Hues[0]))];
    return QColor(QColor::fromHsl(hue, darkBackground ? 170 : 200, darkBackground ? 165 : 95).rgb());
}
