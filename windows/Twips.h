#pragma once

#include <QWidget>

#include <algorithm>

// Window layouts are given in twips (1/1440 inch): 15 twips make one pixel at 96 dpi, and the
// figure follows the screen's logical DPI.
inline int TwipsToPixels(int twips, const QWidget *widget)
{
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return static_cast<int>(qRound64(static_cast<qint64>(twips) * dpi / 1440.0));
}

inline int PixelsToTwips(int pixels, const QWidget *widget)
{
    const int dpi = widget ? widget->logicalDpiY() : 96;
    return dpi > 0 ? static_cast<int>(qRound64(static_cast<qint64>(pixels) * 1440.0 / dpi)) : 0;
}

// Places a child by a rectangle in twips; a width or height that comes out negative becomes 0.
inline void PlaceInTwips(QWidget *child, int left, int top, int width, int height)
{
    const QWidget *ref = child->parentWidget() ? child->parentWidget() : child;
    child->setGeometry(TwipsToPixels(left, ref), TwipsToPixels(top, ref),
                       std::max(0, TwipsToPixels(width, ref)), std::max(0, TwipsToPixels(height, ref)));
}
