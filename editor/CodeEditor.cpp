#include "editor/CodeEditor.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>

namespace {

const QColor CurrentLineBackground(255, 250, 205);   // pale yellow
const QColor ErrorLineBackground(255, 205, 205);     // pale red
const QColor MarginBackground(240, 240, 240);
const QColor MarginText(130, 130, 130);
const QColor ErrorMarginText(200, 0, 0);

// Paints the editor's margin: the widget only forwards its paint events.
class LineNumberMargin : public QWidget
{
public:
    explicit LineNumberMargin(CodeEditor *editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return {m_editor->marginWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintMargin(event); }

private:
    CodeEditor *m_editor;
};

} // namespace

CodeEditor::CodeEditor(QWidget *parent)
    : QPlainTextEdit(parent), m_margin(new LineNumberMargin(this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeEditor::updateMarginWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateMargin);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::updateLineMarks);
    updateMarginWidth();
    updateLineMarks();
}

int CodeEditor::marginWidth() const
{
    int digits = 1;
    for (int count = std::max(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void CodeEditor::updateMarginWidth()
{
    setViewportMargins(marginWidth(), 0, 0, 0);
}

void CodeEditor::updateMargin(const QRect &rect, int dy)
{
    if (dy != 0)
        m_margin->scroll(0, dy);
    else
        m_margin->update(0, rect.y(), m_margin->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateMarginWidth();
}

void CodeEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect inner = contentsRect();
    m_margin->setGeometry(inner.left(), inner.top(), marginWidth(), inner.height());
}

void CodeEditor::paintMargin(QPaintEvent *event)
{
    QPainter painter(m_margin);
    painter.fillRect(event->rect(), MarginBackground);
    const int current = textCursor().blockNumber();
    const int marked = markedErrorLine() - 1;
    QFont plain = font();
    QFont bold = plain;
    bold.setBold(true);

    // Only the blocks in view are painted, so long scripts cost no more than short ones.
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top()) {
            const int number = block.blockNumber();
            if (number == marked)
                painter.fillRect(0, top, m_margin->width(), height, ErrorLineBackground);
            painter.setFont(number == current ? bold : plain);
            painter.setPen(number == marked ? ErrorMarginText : number == current ? palette().text().color() : MarginText);
            painter.drawText(0, top, m_margin->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(number + 1));
        }
        block = block.next();
        top += height;
    }
}

void CodeEditor::showDocument(QTextDocument *document)
{
    if (document == this->document())
        return;
    // The font and the tab width live in each document: the new one takes those of this editor.
    const qreal tabStop = tabStopDistance();
    document->setDefaultFont(font());
    setDocument(document);
    setTabStopDistance(tabStop);
    updateMarginWidth();
    updateLineMarks();
}

void CodeEditor::goToLine(int line)
{
    const int last = document()->blockCount();
    QTextCursor cursor(document()->findBlockByNumber(std::clamp(line, 1, last) - 1));
    setTextCursor(cursor);
    centerCursor();
}

void CodeEditor::markErrorLine(int line)
{
    if (line <= 0) {
        m_markedDocument.clear();
        m_markedLine = QTextCursor();
    } else {
        goToLine(line);
        m_markedDocument = document();
        m_markedLine = textCursor();
    }
    updateLineMarks();
    m_margin->update();
}

int CodeEditor::markedErrorLine() const
{
    if (m_markedDocument != document() || m_markedLine.isNull())
        return 0;
    return m_markedLine.blockNumber() + 1;
}

void CodeEditor::updateLineMarks()
{
    QList<QTextEdit::ExtraSelection> marks;
    QTextEdit::ExtraSelection current;
    current.format.setBackground(CurrentLineBackground);
    current.format.setProperty(QTextFormat::FullWidthSelection, true);
    current.cursor = textCursor();
    current.cursor.clearSelection();
    marks.append(current);
    if (markedErrorLine() > 0) {
        QTextEdit::ExtraSelection error;
        error.format.setBackground(ErrorLineBackground);
        error.format.setProperty(QTextFormat::FullWidthSelection, true);
        error.cursor = m_markedLine;
        error.cursor.clearSelection();
        marks.append(error);   // drawn over the current line's colour
    }
    setExtraSelections(marks);
    m_margin->update();
}

void CodeEditor::insertIndentedLineBreak()
{
    const QString line = textCursor().block().text();
    qsizetype indent = 0;
    while (indent < line.size() && (line.at(indent) == u' ' || line.at(indent) == u'\t'))
        ++indent;
    // The cursor inside the indentation itself takes only what lies before it.
    indent = std::min<qsizetype>(indent, textCursor().positionInBlock());
    textCursor().insertText(QStringLiteral("\n") + line.left(indent));
    ensureCursorVisible();
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo)) {
        Q_EMIT undoRequested();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        Q_EMIT redoRequested();
        return;
    }
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (lineBreak && !isReadOnly() && !(event->modifiers() & ~Qt::KeypadModifier)) {
        insertIndentedLineBreak();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
