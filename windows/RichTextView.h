#pragma once

#include "core/Views.h"

#include <QPlainTextEdit>
#include <QTimer>

// The read-only rich-text output of a conversation window (RTB, chanrtb, messgrtb). Each
// appended line is a block of its own with the line's colour and font; appending touches only
// the end of the document, so its cost does not grow with the view. Lines appended within one
// screen frame go in together (one edit, one layout of the visible page and one scroll for a
// burst of traffic). The view follows new lines while the user is at the end and stays put
// while the user has scrolled up to read.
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
    int lineCount();
    // The text of every line, joined by "\n".
    QString allText();
    bool followsEnd() const;
    // Puts the lines still waiting into the document now.
    void flush();

private:
    struct PendingLine {
        QString text;
        QTextCharFormat format;
    };
    QList<PendingLine> m_pending;
    QTimer m_flushTimer;
    bool m_empty = true;   // the document's first block is still unused
};
