#include "windows/InputLine.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>

namespace {
// Ctrl + key inserts the formatting code other clients use for it.
QChar CodeOfKey(int key)
{
    switch (key) {
    case Qt::Key_B: return QChar(0x02);   // bold
    case Qt::Key_K: return QChar(0x03);   // colour
    case Qt::Key_U: return QChar(0x1F);   // underline
    case Qt::Key_I: return QChar(0x1D);   // italic
    case Qt::Key_O: return QChar(0x0F);   // reset
    default: return QChar();
    }
}
} // namespace

InputLine::InputLine(const QString &objectName, QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(objectName);
    // A long paste is kept whole (a line edit would cut it at 32,767 characters).
    setMaxLength(std::numeric_limits<int>::max());
}

void InputLine::setCompletion(std::function<CompletionCandidates()> candidates, std::function<QString()> nickSuffix)
{
    m_candidates = std::move(candidates);
    m_nickSuffix = std::move(nickSuffix);
}

void InputLine::recall(const QString &line)
{
    setText(line);
    end(false);
}

void InputLine::enter(const QString &line)
{
    // The window's handling may close the window (a typed "/part", say): touch nothing after.
    QPointer<InputLine> alive(this);
    Q_EMIT lineEntered(line);
    if (!alive)
        return;
    History.add(line);
    clear();
}

bool InputLine::isCodeKey(const QKeyEvent *event)
{
    return event->modifiers() == Qt::ControlModifier && !CodeOfKey(event->key()).isNull();
}

bool InputLine::completeWord(bool backwards)
{
    if (!m_candidates)
        return false;
    TabCompleter::Line line{text(), cursorPosition()};
    if (!m_completer.complete(line, backwards, m_candidates, m_nickSuffix ? m_nickSuffix() : QStringLiteral(":")))
        return false;
    setText(line.text);
    setCursorPosition(line.cursor);
    return true;
}

bool InputLine::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isCodeKey(static_cast<QKeyEvent *>(event))) {
        event->accept();   // ours, not a menu's shortcut
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool plainTab = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                              && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab);
        if (plainTab) {
            // Completion, never a focus change: the letters typed next must land here.
            completeWord(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QLineEdit::event(event);
}

void InputLine::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
        return QLineEdit::keyPressEvent(event);   // on the way to Shift+Tab: the completion goes on
    m_completer.reset();
    if (isCodeKey(event)) {
        insert(CodeOfKey(key));
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QApplication::clipboard()->text());
        return;
    }
    switch (key) {
    case Qt::Key_Up:
        if (const std::optional<QString> line = History.older(text()))
            recall(*line);
        return;
    case Qt::Key_Down:
        if (const std::optional<QString> line = History.newer())
            recall(*line);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (m_pageTarget && event->modifiers() == Qt::NoModifier) {
            QKeyEvent page(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(m_pageTarget, &page);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enter(text());
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void InputLine::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the X11 selection; several lines take the same path as Ctrl+V.
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        pasteText(QApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void InputLine::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's Paste goes through pasteText() as well.
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] { pasteText(QApplication::clipboard()->text()); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void InputLine::pasteText(const QString &pasted)
{
    QString text = pasted;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();   // a copied line usually ends in a line break
    if (lines.size() <= 1) {
        insert(lines.value(0));
        return;
    }
    lines.first().prepend(this->text().left(cursorPosition()));
    lines.last().append(this->text().mid(cursorPosition()));
    if (lines.size() > MaxLinesWithoutQuestion) {
        const bool send = m_pasteQuestion
                              ? m_pasteQuestion(int(lines.size()))
                              : QMessageBox::question(this, QStringLiteral("Paste"),
                                                      QStringLiteral("Send %1 lines?").arg(lines.size()))
                                    == QMessageBox::Yes;
        if (!send)
            return;
    }
    QPointer<InputLine> alive(this);
    for (const QString &line : std::as_const(lines)) {
        if (!alive)
            return;   // a line closed the window ("/close")
        if (!line.isEmpty())
            enter(line);
    }
}
