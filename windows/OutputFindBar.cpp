#include "windows/OutputFindBar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

OutputFindBar::OutputFindBar(QWidget *parent)
    : QFrame(parent)
    , m_edit(new QLineEdit(this))
    , m_result(new QLabel(this))
{
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_edit->setObjectName(QStringLiteral("findText"));
    m_edit->setPlaceholderText(tr("Find"));
    m_edit->setMinimumWidth(160);
    auto button = [this](const char *name, const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton *previous = button("findPrevious", QStringLiteral("\u25B2"), tr("Previous (Shift+Enter)"));
    QToolButton *next = button("findNext", QStringLiteral("\u25BC"), tr("Next (Enter)"));
    QToolButton *close = button("findClose", QStringLiteral("\u2715"), tr("Close (Esc)"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_result);
    layout->addWidget(close);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) { Q_EMIT findRequested(text, false, true); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        Q_EMIT findRequested(term(), QGuiApplication::keyboardModifiers() & Qt::ShiftModifier, false);
    });
    connect(previous, &QToolButton::clicked, this, [this] { Q_EMIT findRequested(term(), true, false); });
    connect(next, &QToolButton::clicked, this, [this] { Q_EMIT findRequested(term(), false, false); });
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });
    hide();
}

QString OutputFindBar::term() const
{
    return m_edit->text();
}

void OutputFindBar::showResult(bool found)
{
    m_result->setText(found || term().isEmpty() ? QString() : tr("Not found"));
}

void OutputFindBar::open()
{
    show();
    raise();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

void OutputFindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        Q_EMIT closed();
        return;
    }
    QFrame::keyPressEvent(event);
}
