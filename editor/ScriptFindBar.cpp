#include "editor/ScriptFindBar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

namespace {
QPushButton *Button(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}
} // namespace

ScriptFindBar::ScriptFindBar(QPlainTextEdit *editor, QWidget *parent)
    : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("ScriptFindBar"));
    m_find = new QLineEdit;
    m_find->setObjectName(QStringLiteral("findText"));
    m_find->setPlaceholderText(QStringLiteral("Find"));
    m_replace = new QLineEdit;
    m_replace->setObjectName(QStringLiteral("replaceText"));
    m_replace->setPlaceholderText(QStringLiteral("Replace with"));
    m_matchCase = new QCheckBox(QStringLiteral("Match case"));
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("findStatus"));
    auto *next = Button(QStringLiteral("findNext"), QStringLiteral("Next"));
    auto *previous = Button(QStringLiteral("findPrevious"), QStringLiteral("Previous"));
    auto *replace = Button(QStringLiteral("replaceOne"), QStringLiteral("Replace"));
    auto *replaceAll = Button(QStringLiteral("replaceAll"), QStringLiteral("Replace All"));
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("closeFind"));
    close->setText(QStringLiteral("x"));
    close->setAutoRaise(true);

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(m_find, 1);
    findRow->addWidget(next);
    findRow->addWidget(previous);
    findRow->addWidget(m_matchCase);
    findRow->addWidget(m_status);
    findRow->addWidget(close);
    m_replaceRow = new QWidget;
    auto *replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->addWidget(m_replace, 1);
    replaceRow->addWidget(replace);
    replaceRow->addWidget(replaceAll);
    replaceRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addLayout(findRow);
    layout->addWidget(m_replaceRow);

    m_find->installEventFilter(this);
    m_replace->installEventFilter(this);
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(replace, &QPushButton::clicked, this, &ScriptFindBar::replaceOne);
    connect(replaceAll, &QPushButton::clicked, this, &ScriptFindBar::replaceAll);
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        m_editor->setFocus();
    });
    connect(m_find, &QLineEdit::textEdited, this, [this] { tell(QString(), false); });
    hide();
}

void ScriptFindBar::open(bool withReplace)
{
    const QString selected = m_editor->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_find->setText(selected);
    m_replaceRow->setVisible(withReplace);
    tell(QString(), false);
    show();
    m_find->setFocus();
    m_find->selectAll();
}

void ScriptFindBar::tell(const QString &text, bool failed)
{
    m_status->setText(text);
    m_find->setStyleSheet(failed ? QStringLiteral("background: #ffd0d0") : QString());
}

bool ScriptFindBar::findNext(bool backwards)
{
    const QString needle = m_find->text();
    if (needle.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (backwards)
        flags |= QTextDocument::FindBackward;
    QTextDocument *document = m_editor->document();
    QTextCursor found = document->find(needle, m_editor->textCursor(), flags);
    if (found.isNull()) {   // round past the end (or the start) once
        QTextCursor from(document);
        if (backwards)
            from.movePosition(QTextCursor::End);
        found = document->find(needle, from, flags);
    }
    if (found.isNull()) {
        tell(QStringLiteral("Not found"), true);
        return false;
    }
    m_editor->setTextCursor(found);
    m_editor->ensureCursorVisible();
    tell(QString(), false);
    return true;
}

bool ScriptFindBar::matches(const QString &selected) const
{
    return !selected.isEmpty()
           && selected.compare(m_find->text(), m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void ScriptFindBar::replaceOne()
{
    if (m_editor->isReadOnly())
        return;
    if (matches(m_editor->textCursor().selectedText()))
        m_editor->textCursor().insertText(m_replace->text());
    findNext();
}

int ScriptFindBar::replaceAll()
{
    const QString needle = m_find->text();
    if (needle.isEmpty() || m_editor->isReadOnly())
        return 0;
    QTextDocument *document = m_editor->document();
    const QTextDocument::FindFlags flags =
        m_matchCase->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    QTextCursor edit(document);
    edit.beginEditBlock();
    int count = 0;
    for (QTextCursor found = document->find(needle, 0, flags); !found.isNull();
         found = document->find(needle, found, flags)) {
        found.insertText(m_replace->text());   // the search goes on after the new text
        ++count;
    }
    edit.endEditBlock();
    tell(count ? QStringLiteral("%1 replaced").arg(count) : QStringLiteral("Not found"), count == 0);
    return count;
}

bool ScriptFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            hide();
            m_editor->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_replace)
                replaceOne();
            else
                findNext(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
