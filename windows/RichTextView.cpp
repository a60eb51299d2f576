#include "windows/RichTextView.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

RichTextView::RichTextView(const QString &objectName, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(objectName);
    setReadOnly(true);
    setUndoRedoEnabled(false);   // an undo stack would grow with every line
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTextInteractionFlags(Qt::TextSelectableByMouse);   // no caret in an output view
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &RichTextView::flush);
}

bool RichTextView::followsEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

namespace {
// Lines wait at most this long (about one screen frame) and go in together: a flood costs one
// layout and one paint of the visible page per frame, not per line.
constexpr int FlushDelayMs = 15;
// A burst longer than this goes in at once rather than waiting.
constexpr qsizetype MaxPendingLines = 4096;
} // namespace

void RichTextView::appendStyledLine(const QString &text, const LineStyle &style)
{
    QTextCharFormat format;
    format.setForeground(style.colour);
    if (!style.fontName.isEmpty())
        format.setFontFamilies({style.fontName});
    format.setFontPointSize(style.fontSize > 0 ? style.fontSize : 10);
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);

    if (m_pending.isEmpty())
        m_flushTimer.start(FlushDelayMs);
    m_pending.append({text, format});
    if (m_pending.size() >= MaxPendingLines)
        flush();
}

void RichTextView::flush()
{
    m_flushTimer.stop();
    if (m_pending.isEmpty())
        return;
    const bool follow = followsEnd();
    // A private cursor: the user's own selection and caret stay where they are.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const PendingLine &pending : std::as_const(m_pending)) {
        const QStringList lines = pending.text.split(lineBreak);
        for (const QString &line : lines) {
            if (m_empty) {
                m_empty = false;
                cursor.setBlockCharFormat(pending.format);
            } else {
                cursor.insertBlock(QTextBlockFormat(), pending.format);
            }
            cursor.insertText(line, pending.format);
        }
    }
    cursor.endEditBlock();
    m_pending.clear();
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int RichTextView::lineCount()
{
    flush();
    return document()->blockCount() - (m_empty ? 1 : 0);
}

QString RichTextView::allText()
{
    flush();
    return m_empty ? QString() : toPlainText();
}

void RichTextView::setBackgroundColour(const QColor &colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Window, colour);   // the right margin's strip
    setPalette(pal);
}

void RichTextView::setRightTextMargin(int pixels)
{
    setViewportMargins(0, 0, std::max(0, pixels), 0);
}
