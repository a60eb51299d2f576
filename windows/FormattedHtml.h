#pragma once

#include <QString>
#include <QStringView>

// A line with IRC formatting codes as rich text for a label: colours, bold, italic, underline,
// strikethrough, monospace and reverse drawn, everything else escaped, and links ("http://...",
// "#channel") as anchors: a channel's href is "channel:" + its name. `background` is the colour
// a reverse run shows its text in when the line sets none (0xAARRGGBB).
QString FormattedHtml(QStringView line, quint32 background);
