#include "windows/MainWindow.h"

#include "core/ClientManager.h"
#include "windows/ChildWindow.h"
#include "windows/FileTransfersWindow.h"
#include "windows/KeyedTabBar.h"
#include "windows/MainWindowDialogs.h"
#include "windows/WindowsCommon.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>

// The menus of the frame and of channel windows, and the Window menu.

MainWindow::MenuNames MainWindow::FrameMenuNames()
{
    return {QStringLiteral("&File"), QStringLiteral("connect_mnu"), QStringLiteral("disconnect_mnu"),
            QStringLiteral("&Setup..."), QStringLiteral("setup_mnu"), QStringLiteral("exit_mnu"),
            QStringLiteral("&Tools"), QStringLiteral("scedit_mnu"), QStringLiteral("screset_mnu"), true,
            QStringLiteral("&Window"), QStringLiteral("&Help"), QStringLiteral("help_mnu"), QStringLiteral("about_mnu")};
}

MainWindow::MenuNames MainWindow::ChannelMenuNames()
{
    return {QStringLiteral("&File"), QStringLiteral("connect_mnu"), QStringLiteral("disconect_mnu"),
            QStringLiteral("&Setup"), QStringLiteral("setup_mnu"), QStringLiteral("exit_mnu"),
            QStringLiteral("&Tools"), QStringLiteral("edit_mnu"), QStringLiteral("reset_mnu"), false,
            QStringLiteral("&Window"), QStringLiteral("Help"), QStringLiteral("help_mnu"), QStringLiteral("about_mnu")};
}

QList<QMenu *> MainWindow::buildCommandMenus(QWidget *owner, const MenuNames &names)
{
    auto item = [](QMenu *menu, const QString &text, const QString &name, auto handler) {
        QAction *action = menu->addAction(text);
        if (!name.isEmpty())
            action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, menu, handler);
        return action;
    };
    auto *file = new QMenu(names.file, owner);
    file->setObjectName(names.frameExtras ? QStringLiteral("file_mnu_frame") : QStringLiteral("file_mnu"));
    item(file, QStringLiteral("&Network List..."), QStringLiteral("networklist_mnu"),
         [this] { m_dialogs->showNetworkList(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    item(file, QStringLiteral("&Connect"), names.connect, [this] { connectCommand(); });
    item(file, QStringLiteral("&Disconnect"), names.disconnect, [this] { disconnectCommand(); });
    file->addSeparator();
    item(file, names.setupText, names.setup, [this] { m_dialogs->showSetup(); });
    file->addSeparator();
    item(file, QStringLiteral("E&xit"), names.exit, [this] { exitCommand(); });

    auto *tools = new QMenu(names.tools, owner);
    tools->setObjectName(QStringLiteral("msnuTools"));
    QMenu *scripts = tools->addMenu(QStringLiteral("&Scripts"));
    item(scripts, QStringLiteral("Edit"), names.edit, [this] { m_dialogs->showScriptEditor(); });
    item(scripts, QStringLiteral("Reset"), names.reset, [this] { resetScripting(); });
    if (names.frameExtras)
        item(tools, QStringLiteral("&Reconnect"), QStringLiteral("mnuReconnect"), [this] {
            if (m_client)
                m_client->Reconnect();
        });

    auto *window = new QMenu(names.window, owner);
    window->setObjectName(QStringLiteral("mnuWindow"));
    // The open windows are listed when the menu opens: listing them in every new window's
    // menu would cost each new window a pass over all the others.
    connect(window, &QMenu::aboutToShow, this, [this, window] { fillWindowMenu(window, true); });
    fillWindowMenu(window, false);

    auto *help = new QMenu(names.helpTitle, owner);
    help->setObjectName(names.help);
    item(help, QStringLiteral("Contents"), QString(), [this] { showManual(); });
    item(help, QStringLiteral("About"), names.about, [this] { showAbout(); });
    return {file, tools, window, help};
}

namespace {
// A Window menu entry shows its window's activity as the tab does: in its colour (a dot, since
// menu entries have no text colour of their own), and bold for a highlight.
void markActivity(QAction *entry, Activity activity)
{
    if (activity == Activity::None)
        return;
    QPixmap dot(12, 12);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KeyedTabBar::activityColour(activity));
    painter.drawEllipse(dot.rect().adjusted(1, 1, -1, -1));
    entry->setIcon(QIcon(dot));
    QFont font = entry->font();
    font.setBold(KeyedTabBar::activityIsBold(activity));
    entry->setFont(font);
}
} // namespace

void MainWindow::fillWindowMenu(QMenu *menu, bool listWindows)
{
    menu->clear();
    if (listWindows) {
        // The windows in the window list's order, each marked with its activity.
        for (const WindowOrder::Entry &item : m_order.entries()) {
            auto *child = const_cast<ChildWindow *>(static_cast<const ChildWindow *>(item.window));
            QAction *entry = menu->addAction(DisplayText(child->windowTitle()));
            markActivity(entry, m_tabs->activity(m_tabs->indexOfKey(child->listKey())));
            entry->setCheckable(true);
            entry->setChecked(child->subWindow() && child->subWindow() == m_area->activeSubWindow());
            connect(entry, &QAction::triggered, this, [this, target = QPointer<ChildWindow>(child)] {
                if (target)
                    selectTab(target->listKey());
            });
        }
        if (!menu->isEmpty())
            menu->addSeparator();
    }
    menu->addAction(QStringLiteral("File &Transfers"), this, [this] {
        if (m_client)
            FileTransfersWindow::showIn(m_area, *m_client);
    });
    // Arranging windows means something only where they float in the frame.
    if (m_layout == QLatin1String("frame")) {
        menu->addAction(QStringLiteral("&Cascade"), m_area, &QMdiArea::cascadeSubWindows);
        menu->addAction(QStringLiteral("Tile &Horizontal"), this, [this] { tileWindows(Qt::Horizontal); });
        menu->addAction(QStringLiteral("Tile &Vertical"), this, [this] { tileWindows(Qt::Vertical); });
    }
    menu->addAction(QStringLiteral("Close &All"), this, [this] {
        // Every conversation goes; the server windows stay (closing them only hides them).
        for (const WindowOrder::Entry &item : m_order.entries())
            if (item.kind != WindowOrder::Kind::Server)
                if (auto *child = const_cast<ChildWindow *>(static_cast<const ChildWindow *>(item.window)))
                    QMetaObject::invokeMethod(child, &ChildWindow::closeInFrame, Qt::QueuedConnection);
    });
}

void MainWindow::tileWindows(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> shown;
    for (QMdiSubWindow *subWindow : m_area->subWindowList())
        if (subWindow->isVisible() && !subWindow->isMinimized())
            shown.append(subWindow);
    if (shown.isEmpty())
        return;
    const QRect area = m_area->viewport()->rect();
    const int count = int(shown.size());
    for (int i = 0; i < count; ++i) {
        shown.at(i)->showNormal();
        if (orientation == Qt::Horizontal)   // one above the other, each the full width
            shown.at(i)->setGeometry(0, area.height() * i / count, area.width(), area.height() / count);
        else                                   // side by side, each the full height
            shown.at(i)->setGeometry(area.width() * i / count, 0, area.width() / count, area.height());
    }
}
