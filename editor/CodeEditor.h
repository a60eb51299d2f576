#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

// The text area of the script editor: a plain-text edit with the line numbers in a margin at its
// left, the line of the cursor marked, and one line that can be marked as the place of an error.
// Return starts the new line with the blanks and tabs that begin the current one.
//
// The undo and redo keys are not applied to the document shown: they are asked of the owner
// (undoRequested, redoRequested), which keeps one history across the documents it shows here.
class CodeEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit CodeEditor(QWidget *parent = nullptr);

    // Shows another document (with a QPlainTextDocumentLayout), with its own cursor and marks.
    void showDocument(QTextDocument *document);
    // Puts the cursor at the start of line `line` (1-based, clamped to the document) and
    // scrolls it into view.
    void goToLine(int line);
    // Marks line `line` of the document shown as an error line and goes there; 0 removes the
    // mark. The mark stays with its line while lines are added above it, and with its document
    // while other documents are shown.
    void markErrorLine(int line);
    // The marked line of the document shown (1-based), or 0.
    int markedErrorLine() const;
    int currentLine() const { return textCursor().blockNumber() + 1; }

    int marginWidth() const;
    void paintMargin(class QPaintEvent *event);

Q_SIGNALS:
    void undoRequested();
    void redoRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMarginWidth();
    void updateMargin(const QRect &rect, int dy);
    void updateLineMarks();
    void insertIndentedLineBreak();

    QWidget *m_margin;
    QPointer<QTextDocument> m_markedDocument;
    QTextCursor m_markedLine;   // in m_markedDocument; moves with the edits before it
};
