#include "windows/FormattedHtml.h"

#include "text/IrcFormatting.h"
#include "text/TextLinks.h"

#include <QColor>

#include <set>

namespace {
QString Css(const StyleRun &run, quint32 background)
{
    quint32 foreground = run.foreground, back = run.background;
    if (run.flags & StyleReverse) {
        // The line's own colour is the label's text colour: a reverse run without colours
        // shows the background colour on the text colour.
        std::swap(foreground, back);
        if (!foreground)
            foreground = background;
        if (!back)
            back = 0xFF000000u | QColor(Qt::black).rgb();
    }
    QString css;
    if (foreground)
        css += QStringLiteral("color:%1;").arg(QColor::fromRgba(foreground).name());
    if (back)
        css += QStringLiteral("background-color:%1;").arg(QColor::fromRgba(back).name());
    if (run.flags & StyleBold)
        css += QStringLiteral("font-weight:bold;");
    if (run.flags & StyleItalic)
        css += QStringLiteral("font-style:italic;");
    if (run.flags & (StyleUnderline | StyleStrikethrough)) {
        css += QStringLiteral("text-decoration:");
        if (run.flags & StyleUnderline)
            css += QStringLiteral(" underline");
        if (run.flags & StyleStrikethrough)
            css += QStringLiteral(" line-through");
        css += u';';
    }
    if (run.flags & StyleMonospace)
        css += QStringLiteral("font-family:monospace;");
    return css;
}
} // namespace

QString FormattedHtml(QStringView line, quint32 background)
{
    const FormattedText formatted = ParseFormatting(line);
    const QString &text = formatted.text;
    const QList<TextLink> links = FindLinks(text);
    // Pieces end wherever a run or a link starts or ends.
    std::set<int> cuts = {0, int(text.size())};
    for (const StyleRun &run : formatted.runs)
        cuts.insert(run.start);
    for (const TextLink &link : links) {
        cuts.insert(link.start);
        cuts.insert(link.start + link.length);
    }
    QString html;
    qsizetype runIndex = -1, linkIndex = 0;
    for (auto it = cuts.begin(); it != cuts.end() && std::next(it) != cuts.end(); ++it) {
        const int start = *it, end = *std::next(it);
        while (runIndex + 1 < formatted.runs.size() && formatted.runs[runIndex + 1].start <= start)
            ++runIndex;
        while (linkIndex < links.size() && links[linkIndex].start + links[linkIndex].length <= start)
            ++linkIndex;
        const TextLink *link = linkIndex < links.size() && links[linkIndex].start <= start ? &links[linkIndex] : nullptr;
        QString piece = text.mid(start, end - start).toHtmlEscaped();
        if (runIndex >= 0 && !formatted.runs[runIndex].isPlain())
            piece = QStringLiteral("<span style=\"%1\">%2</span>").arg(Css(formatted.runs[runIndex], background), piece);
        if (link) {
            const QString target = text.mid(link->start, link->length);
            const QString href = link->kind == TextLink::Channel ? QStringLiteral("channel:") + target : LinkTarget(target);
            piece = QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), piece);
        }
        html += piece;
    }
    return html;
}
