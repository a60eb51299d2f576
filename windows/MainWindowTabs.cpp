#include "windows/MainWindow.h"

#include "core/ClientManager.h"
#include "core/NetworkSession.h"
#include "core/WindowRegistry.h"
#include "windows/ActivityTracker.h"
#include "windows/ChildWindow.h"
#include "windows/KeyedTabBar.h"
#include "windows/RichTextView.h"
#include "windows/WindowTree.h"
#include "windows/WindowsCommon.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

// The tab strip under the client area: one keyed tab per child window.

namespace {
ChildWindow *ChildOf(QMdiSubWindow *subWindow)
{
    return subWindow ? qobject_cast<ChildWindow *>(subWindow->widget()) : nullptr;
}
} // namespace

void MainWindow::selectTab(const QString &key)
{
    if (m_showingBehind)
        return;
    const int index = m_tabs->indexOfKey(key);
    if (index < 0 || index == m_tabs->currentIndex())
        return;
    m_tabs->setCurrentIndex(index);
    tabClicked(index);
}

void MainWindow::clearHighlight(const QString &key)
{
    // Marks are read by a user who sees the frame, not by a focus change behind it.
    if (!isActiveWindow() || m_showingBehind)
        return;
    m_tabs->clearActivity(m_tabs->indexOfKey(key));
}

void MainWindow::removeTab(const QString &key)
{
    m_tabs->removeKeyedTab(key);
}

void MainWindow::tabClicked(int index)
{
    if (index < 0 || !m_client || m_shutDown)
        return;
    m_tabs->setCurrentIndex(index);
    if (Common::HiddenByMinimize) {
        Common::HiddenByMinimize = false;
        return;
    }
    ChildWindow *window = windowOfKey(m_tabs->keyAt(index));
    if (!window || !window->subWindow())
        return;   // a tab without a window: nothing to bring up
    QMdiSubWindow *subWindow = window->subWindow();
    if (Common::LastWindowState == Qt::WindowMaximized)
        subWindow->showMaximized();
    else
        subWindow->showNormal();
    window->show();
    m_area->setActiveSubWindow(subWindow);
    window->focusInput();
    Common::HiddenByMinimize = false;
}

void MainWindow::subWindowActivated(QMdiSubWindow *subWindow)
{
    if (m_showingBehind)
        return;   // the area's own activation of a window appearing behind the active one
    ChildWindow *window = ChildOf(subWindow);
    const QList<QMenu *> menus = window && !window->menus().isEmpty() ? window->menus() : m_frameMenus;
    if (menuBar()->actions().size() != menus.size() || menuBar()->actions().value(0) != menus.value(0)->menuAction()) {
        menuBar()->clear();
        for (QMenu *menu : menus)
            menuBar()->addMenu(menu);
    }
    // The window the user leaves marks where its unread lines will begin.
    if (m_lastActive && m_lastActive != window && m_lastActive->conversationView())
        m_lastActive->conversationView()->markAllRead();
    m_lastActive = window;
    if (window) {
        m_activity->focused(window);
        window->activated();
        if (m_client && sessionOfWindow(window) && sessionOfWindow(window) != m_client->activeSession()) {
            m_client->setActiveSession(sessionOfWindow(window));
            const NetworkSession *session = m_client->activeSession();
            setPanel(QStringLiteral("connected_status"),
                     session->connected ? QStringLiteral(" Connected to ") + session->serverName + u' '
                                        : QStringLiteral(" Disconnected "));
        }
        showInTitle(window);
        if (m_tree)
            m_tree->setCurrentKey(window->listKey());
        const int tab = m_tabs->indexOfKey(window->listKey());
        if (tab >= 0 && tab != m_tabs->currentIndex())
            m_tabs->setCurrentIndex(tab);
    }
}
