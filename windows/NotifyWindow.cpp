#include "windows/NotifyWindow.h"

#include "windows/Twips.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QVBoxLayout>

NotifyWindow::NotifyWindow(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("NotifyFrm"));
    setWindowTitle(QStringLiteral("Notify"));
    m_list->setObjectName(QStringLiteral("NotifyList"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    m_list->setFont(font);
    // The list fills the client area exactly, whatever its size.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

void NotifyWindow::ShowNotify()
{
    if (m_subWindow)
        m_subWindow->show();
    show();
    if (FirstShow) {
        const int inch = TwipsToPixels(1440, this);
        QWidget *outer = m_subWindow ? static_cast<QWidget *>(m_subWindow) : this;
        outer->setMinimumSize(0, 0);
        outer->resize(inch, inch);
    }
    FirstShow = false;
}

void NotifyWindow::hideNotify()
{
    if (m_subWindow)
        m_subWindow->hide();
    else
        hide();
}

void NotifyWindow::closeWindow()
{
    if (m_subWindow)
        m_subWindow->close();
    else
        close();
}

void NotifyWindow::refill(const QString &szNicks)
{
    m_list->clear();
    const QStringList pieces = szNicks.trimmed().split(u' ');
    for (const QString &nick : pieces) {
        if (!nick.isEmpty() && m_list->findItems(nick, Qt::MatchExactly).isEmpty())
            m_list->addItem(nick);
    }
}

QStringList NotifyWindow::nicks() const
{
    QStringList result;
    for (int i = 0; i < m_list->count(); ++i)
        result.append(m_list->item(i)->text());
    return result;
}

void NotifyWindow::closeEvent(QCloseEvent *event)
{
    Q_EMIT closedByUser();
    event->accept();
}
