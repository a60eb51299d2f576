#include "windows/RichTextViewLayout.h"

#include <QFontDatabase>
#include <QWidget>

#include <cmath>

namespace {
QTextCharFormat RunFormat(const StyleRun &run, const QColor &lineColour, const QColor &background)
{
    QTextCharFormat format;
    QColor foreground = run.foreground ? QColor::fromRgba(run.foreground) : QColor();
    QColor back = run.background ? QColor::fromRgba(run.background) : QColor();
    if (run.flags & StyleReverse) {
        const QColor shownForeground = foreground.isValid() ? foreground : lineColour;
        foreground = back.isValid() ? back : background;
        back = shownForeground;
    }
    if (foreground.isValid())
        format.setForeground(foreground);
    if (back.isValid())
        format.setBackground(back);
    if (run.flags & StyleBold)
        format.setFontWeight(QFont::Bold);
    if (run.flags & StyleItalic)
        format.setFontItalic(true);
    if (run.flags & StyleUnderline)
        format.setFontUnderline(true);
    if (run.flags & StyleStrikethrough)
        format.setFontStrikeOut(true);
    if (run.flags & StyleMonospace)
        format.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    return format;
}

// Length of a leading "open...close" (at most 40 characters in all), or 0.
int Bracketed(QStringView text, QStringView open, QStringView close)
{
    if (!text.startsWith(open))
        return 0;
    const qsizetype end = text.first(std::min<qsizetype>(text.size(), 40)).indexOf(close, open.size());
    return end < 0 ? 0 : int(end + close.size());
}
} // namespace

int MessageColumn(QStringView text)
{
    int column = Bracketed(text, u"<", u">");
    if (!column)
        column = Bracketed(text, u"[[", u"]]");
    if (!column)
        column = Bracketed(text, u"-", u"-");
    if (!column && text.startsWith(u"***"))
        column = 3;
    if (!column && text.startsWith(u"* "))
        column = 1;
    if (!column || column >= text.size() || text[column] != u' ')
        return 0;
    while (column < text.size() && text[column] == u' ')
        ++column;
    return column;
}

int NickColumnWidth(const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(QStringLiteral("<nnnnnnnnnn>"));
}

namespace {
// Stamp, column and text on the first row, wrapped lines under the text. False (nothing laid
// out) when the view is too narrow for it.
bool LayOutWithColumn(QTextLayout &layout, int stampLength, int column, int width, int columnWidth, qreal &height)
{
    layout.beginLayout();
    qreal x = 0, rowHeight = 0;
    if (stampLength > 0) {
        QTextLine stamp = layout.createLine();
        stamp.setNumColumns(stampLength);
        stamp.setPosition(QPointF(0, 0));
        x = stamp.naturalTextWidth();
        rowHeight = stamp.height();
    }
    QTextLine nick = layout.createLine();
    nick.setNumColumns(column + 1);   // the nick column and the blank after it
    const qreal nickWidth = nick.naturalTextWidth();
    const qreal textX = x + std::max<qreal>(columnWidth, nickWidth) + QFontMetricsF(layout.font()).horizontalAdvance(u' ');
    if (textX > width * 0.6) {
        layout.endLayout();
        return false;
    }
    nick.setPosition(QPointF(x + std::max<qreal>(0, columnWidth - nickWidth), 0));
    rowHeight = std::max(rowHeight, nick.height());
    qreal y = 0;
    bool first = true;
    for (QTextLine next = layout.createLine(); next.isValid(); next = layout.createLine()) {
        next.setLineWidth(width - textX);
        next.setPosition(QPointF(textX, y));
        y += first ? std::max(rowHeight, next.height()) : next.height();
        first = false;
    }
    layout.endLayout();
    height = first ? rowHeight : y;
    return true;
}
} // namespace

void LayOutLine(LaidLine &laid, const QString &stamp, const LineStore::Line &line, const QFont &font,
                const QColor &background, int width, int columnWidth)
{
    const int offset = int(stamp.size());
    laid.stampLength = offset;
    QTextLayout &layout = laid.layout;
    layout.setText(stamp + line.text);
    layout.setFont(font);
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    QList<QTextLayout::FormatRange> formats;
    const QColor lineColour(line.colour);
    for (qsizetype i = 0; i < line.runs.size(); ++i) {
        const StyleRun &run = line.runs[i];
        const int end = i + 1 < line.runs.size() ? line.runs[i + 1].start : int(line.text.size());
        if (!run.isPlain() && end > run.start)
            formats.append({offset + run.start, end - run.start, RunFormat(run, lineColour, background)});
    }
    laid.links = FindLinks(line.text);
    for (TextLink &link : laid.links) {
        link.start += offset;
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        formats.append({link.start, link.length, underline});
    }
    layout.setFormats(formats);

    qreal columnHeight = 0;
    if (line.column > 0 && line.column < line.text.size()
        && LayOutWithColumn(layout, offset, line.column, width, columnWidth, columnHeight)) {
        laid.height = std::max(1, int(std::ceil(columnHeight)));
        return;
    }
    // Wrapped lines start under the message text, never further than half the width.
    const int column = offset + MessageColumn(line.text);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    first.setPosition(QPointF(0, 0));
    qreal y = first.height();
    const bool inFirst = column < first.textStart() + first.textLength();
    const qreal indent = inFirst ? std::min(first.cursorToX(column), width / 2.0) : 0;
    for (QTextLine next = layout.createLine(); next.isValid(); next = layout.createLine()) {
        next.setLineWidth(width - indent);
        next.setPosition(QPointF(indent, y));
        y += next.height();
    }
    layout.endLayout();
    laid.height = std::max(1, int(std::ceil(y)));
}

void PlaceFindBar(QWidget *bar, const QRect &area)
{
    const QSize size = bar->sizeHint();
    const int width = std::min(size.width(), area.width());
    bar->setGeometry(area.right() + 1 - width, area.top(), width, size.height());
}
