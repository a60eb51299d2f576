#pragma once

#include "text/TextLinks.h"
#include "windows/LineStore.h"

#include <QColor>
#include <QFont>
#include <QTextLayout>

class QWidget;

// One line of an output view laid out for one width: its time stamp and text with the line's
// formatting, links underlined, wrapped lines indented under the message text.
struct LaidLine
{
    QTextLayout layout;
    int height = 0;
    int stampLength = 0;        // characters of the shown text before the line's own text
    QList<TextLink> links;      // positions in the shown text
    bool used = false;          // drawn by the last paint
};

// A line with a nick column shows its column right-aligned in the `columnWidth` pixels after
// the stamp (a wider column pushes the text on), then its text, wrapped lines under the text.
// On a view too narrow for a column the line is laid out as one text.
void LayOutLine(LaidLine &laid, const QString &stamp, const LineStore::Line &line, const QFont &font,
                const QColor &background, int width, int columnWidth = 0);

// The nick column's width for a font: room for the usual nick with its brackets.
int NickColumnWidth(const QFont &font);

// Where wrapped lines start: the column after a leading "<nick>", "[[nick]]", "-nick-", "***" or
// "*" and the blanks after it; 0 for any other line.
int MessageColumn(QStringView text);

// The find bar's place: the top right corner of the view's text area.
void PlaceFindBar(QWidget *bar, const QRect &area);
