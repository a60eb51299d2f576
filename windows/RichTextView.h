#pragma once

#include "core/Views.h"

#include <QPlainTextEdit>

// The read-only rich-text output of a conversation window (RTB, chanrtb, messgrtb). Each
// appended line is a block of its own with the line's colour and font; appending touches only
// the end of the document, so its cost does not grow with the view. The view follows new lines
// while the user is at the end and stays put while the user has scrolled up to read.
class RichTextView : public QPlainTextEdit, public OutputView
{
    Q_OBJECT
public:
    explicit RichTextView(const QString &objectName, QWidget *parent = nullptr);

    void appendStyledLine(const QString &text, const LineStyle &style) override;

    void setBackgroundColour(const QColor &colour);
    // Lines wrap this many pixels before the view's right edge.
    void setRightTextMargin(int pixels);
    // The number of lines held (one block per line; a line with its own breaks counts each).
    int lineCount() const { return document()->blockCount() - (m_empty ? 1 : 0); }
    // The text of every line, joined by "\n".
    QString allText() const { return m_empty ? QString() : toPlainText(); }
    bool followsEnd() const;

private:
    bool m_empty = true;   // the document's first block is still unused
};
