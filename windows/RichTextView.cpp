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
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool RichTextView::followsEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void RichTextView::appendStyledLine(const QString &text, const LineStyle &style)
{
    const bool follow = followsEnd();

    QTextCharFormat format;
    format.setForeground(style.colour);
    if (!style.fontName.isEmpty())
        format.setFontFamilies({style.fontName});
    format.setFontPointSize(style.fontSize > 0 ? style.fontSize : 10);
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);

    // A private cursor: the user's own selection and caret stay where they are.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    for (const QString &line : lines) {
        if (m_empty)
            m_empty = false;
        else
            cursor.insertBlock(QTextBlockFormat(), format);
        cursor.setBlockCharFormat(format);
        cursor.insertText(line, format);
    }
    cursor.endEditBlock();

    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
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
