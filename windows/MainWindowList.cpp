// The window list: which windows are open, in which order, under which network; the tabs and
// the tree show it, and the layout decides which of them the user sees.

#include "windows/MainWindow.h"

#include "core/ClientManager.h"
#include "core/NetworkSession.h"
#include "text/CaptionText.h"
#include "text/IrcFormatting.h"
#include "windows/ChannelWindow.h"
#include "windows/ChildWindow.h"
#include "windows/ConsoleWindow.h"
#include "windows/KeyedTabBar.h"
#include "windows/QueryWindow.h"
#include "windows/ToolbarIcons.h"
#include "windows/WindowTree.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTimer>

namespace {

WindowOrder::Kind KindOf(const ChildWindow *window)
{
    if (qobject_cast<const ConsoleWindow *>(window))
        return WindowOrder::Kind::Server;
    if (qobject_cast<const ChannelWindow *>(window))
        return WindowOrder::Kind::Channel;
    if (qobject_cast<const QueryWindow *>(window))
        return WindowOrder::Kind::Private;
    return WindowOrder::Kind::Dcc;
}

} // namespace

QString MainWindow::DisplayText(const QString &text)
{
    // Formatting codes would show as boxes, and "&" would underline the next letter.
    return StripFormatting(text).replace(u'&', QStringLiteral("&&"));
}

void MainWindow::windowOpened(WindowView *view, NetworkSession *session)
{
    auto *window = view ? qobject_cast<ChildWindow *>(view->windowObject()) : nullptr;
    if (!window || m_order.indexOf(window) >= 0)
        return;
    const WindowOrder::Kind kind = KindOf(window);
    QString key = kind == WindowOrder::Kind::Dcc ? QStringLiteral("DCC %1").arg(window->nativeHandle())
                                                  : window->windowTag();
    // Another network's window of the same name: its entry names the network too.
    if (m_byKey.contains(key.toCaseFolded()) && session)
        key += QStringLiteral(" (%1)").arg(session->name.isEmpty() ? QString::number(window->nativeHandle()) : session->name);
    while (m_byKey.contains(key.toCaseFolded()))
        key += QStringLiteral(" %1").arg(window->nativeHandle());
    window->setListKey(key);
    m_byKey.insert(key.toCaseFolded(), window);
    m_sessionOf.insert(window, session);
    const QObject *group = session ? static_cast<const QObject *>(session) : static_cast<const QObject *>(this);
    const int position = m_order.add(window, group, kind);
    const QIcon icon = kind == WindowOrder::Kind::Channel ? ChannelTabIcon()
                       : kind == WindowOrder::Kind::Private ? MessageTabIcon()
                                                            : QIcon();
    const int tab = m_tabs->insertKeyedTab(position, key, DisplayText(key), icon);
    if (kind == WindowOrder::Kind::Server && key == QLatin1String("Console"))
        m_tabs->setTabToolTip(tab, QStringLiteral("Console Window"));
    connect(window, &QObject::destroyed, this, [this, window] { forgetWindow(window); });
    connect(window, &QWidget::windowTitleChanged, this, [this] { refreshWindowList(); });
    refreshWindowList();
}

void MainWindow::forgetWindow(ChildWindow *window)
{
    if (m_order.indexOf(window) < 0)
        return;
    m_order.remove(window);
    m_sessionOf.remove(window);
    const QString key = window->listKey();
    m_byKey.remove(key.toCaseFolded());
    m_tabs->removeKeyedTab(key);
    refreshWindowList();
}

void MainWindow::sessionStateChanged(NetworkSession *)
{
    refreshWindowList();
    if (QMdiSubWindow *active = m_area->activeSubWindow())
        showInTitle(qobject_cast<ChildWindow *>(active->widget()));
}

// "Tarvex II — #chan (network)": what the user looks at, and where.
void MainWindow::showInTitle(const ChildWindow *window)
{
    if (!window)
        return;
    const NetworkSession *session = sessionOfWindow(window);
    const QString network = session ? session->name : QString();
    const bool server = qobject_cast<const ConsoleWindow *>(window);
    QString what = server && !network.isEmpty() ? network : window->windowTag();
    if (!server && !network.isEmpty())
        what += QStringLiteral(" (%1)").arg(network);
    setWindowTitle(QStringLiteral("Tarvex II \u2014 ") + PlainCaption(what));
}

ChildWindow *MainWindow::windowOfKey(const QString &key) const
{
    return m_byKey.value(key.toCaseFolded());
}

NetworkSession *MainWindow::sessionOfWindow(const ChildWindow *window) const
{
    return m_sessionOf.value(window);
}

void MainWindow::refreshWindowList()
{
    // A burst that opens many windows redraws the list once, when the burst's slice ends.
    if (m_listRefreshPending)
        return;
    m_listRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_listRefreshPending = false;
        rebuildWindowList();
    });
}

void MainWindow::rebuildWindowList()
{
    if (!m_tree || m_shutDown)
        return;
    QList<WindowTree::Row> rows;
    for (const WindowOrder::Entry &entry : m_order.entries()) {
        auto *window = static_cast<const ChildWindow *>(entry.window);
        NetworkSession *session = m_sessionOf.value(window);
        WindowTree::Row row;
        row.key = window->listKey();
        row.heads = entry.kind == WindowOrder::Kind::Server;
        if (row.heads)
            row.caption = session && !session->name.isEmpty() ? session->name : window->windowTag();
        else if (entry.kind == WindowOrder::Kind::Dcc)
            row.caption = window->windowTitle();
        else
            row.caption = window->windowTag();
        row.caption = StripFormatting(row.caption);
        row.activity = m_tabs->activity(m_tabs->indexOfKey(row.key));
        row.greyed = session && !session->connected && entry.kind != WindowOrder::Kind::Dcc;
        rows.append(row);
    }
    m_tree->setRows(rows);
    if (QMdiSubWindow *active = m_area->activeSubWindow())
        if (auto *window = qobject_cast<ChildWindow *>(active->widget()))
            m_tree->setCurrentKey(window->listKey());
}

void MainWindow::showWindowListMenu(const QString &key, const QPoint &globalPosition)
{
    ChildWindow *window = windowOfKey(key);
    if (!window)
        return;
    QMenu menu(this);
    auto *channel = qobject_cast<ChannelWindow *>(window);
    NetworkSession *session = sessionOfWindow(window);
    if (channel && session && session->connected) {
        const bool joined = std::any_of(session->joined.cbegin(), session->joined.cend(), [&](const ChannelToJoin &c) {
            return c.name.compare(channel->windowTag(), Qt::CaseInsensitive) == 0;
        });
        const QString command = joined ? QStringLiteral("/part ") : QStringLiteral("/join ");
        menu.addAction(joined ? QStringLiteral("&Leave") : QStringLiteral("&Rejoin"), this, [this, channel, command] {
            if (m_client)
                m_client->ProcessUserCommands(channel->output(), command + channel->windowTag(), channel->windowTag());
        });
    }
    menu.addAction(QStringLiteral("Move &up"), this, [this, window] { moveWindow(window, -1); });
    menu.addAction(QStringLiteral("Move &down"), this, [this, window] { moveWindow(window, 1); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Close"), this, [window] { window->closeInFrame(); });
    menu.exec(globalPosition);
}

bool MainWindow::moveWindow(ChildWindow *window, int step)
{
    const int from = m_order.indexOf(window);
    if (!m_order.move(window, step))
        return false;
    m_tabs->moveKeyedTab(from, from + step);
    refreshWindowList();
    return true;
}

void MainWindow::applyLayout(const QString &layout)
{
    const QString chosen = layout.trimmed().toLower();
    const QString previous = m_layout;
    m_layout = chosen == QLatin1String("tabs") || chosen == QLatin1String("frame") ? chosen : QStringLiteral("tree");
    const bool frameLayout = m_layout == QLatin1String("frame");
    QMdiSubWindow *shown = m_area->activeSubWindow();
    // One conversation fills the area in the tree and tab layouts: the area's own tabs stay
    // hidden, and nothing but the user changes which window is shown.
    m_area->setViewMode(frameLayout ? QMdiArea::SubWindowView : QMdiArea::TabbedView);
    if (QTabBar *areaTabs = m_area->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly))
        areaTabs->setVisible(false);
    m_tree->setVisible(m_layout == QLatin1String("tree"));
    QWidget *tabPanel = m_tabs->parentWidget();
    tabPanel->setVisible(m_layout != QLatin1String("tree"));
    // Tabs added while the strip was hidden left the panel's layout with an empty strip's height.
    if (tabPanel->isVisible()) {
        m_tabs->updateGeometry();
        tabPanel->layout()->invalidate();
    }
    // Hiding the list or the tabs moves the focus on to another window, which would then come
    // forward: the window in front keeps its place and takes the focus.
    if (shown && !previous.isEmpty() && previous != m_layout) {
        m_area->setActiveSubWindow(shown);
        if (QWidget *window = shown->widget())
            window->setFocus();
    }
}

QString MainWindow::layoutSetting() const
{
    return m_client ? m_client->property("WindowLayout").toString() : QString();
}
