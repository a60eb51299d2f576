// The window list: the order of windows by network and kind, the tree and the tabs that show
// it, Alt+1..0 on that order, the order across a reconnect, and a frame that changes no
// window's size or state by itself in any layout.
#include "ClientFixture.h"

#include "core/NetworkSession.h"
#include "core/WindowRegistry.h"
#include "windows/ChannelWindow.h"
#include "windows/ConsoleWindow.h"
#include "windows/DccTransferWindow.h"
#include "windows/FileTransfersWindow.h"
#include "windows/KeyedTabBar.h"
#include "windows/QueryWindow.h"
#include "windows/WindowOrder.h"
#include "windows/WindowTree.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Kind = WindowOrder::Kind;

// One row for each layout, in a column "layout".
void LayoutRows()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("tree") << "tree";
    QTest::newRow("tabs") << "tabs";
    QTest::newRow("frame") << "frame";
}

QStringList Names(const WindowOrder &order)
{
    QStringList names;
    for (const WindowOrder::Entry &entry : order.entries())
        names.append(entry.window->objectName());
    return names;
}

QStringList TreeRows(const WindowTree &tree)
{
    QStringList rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *branch = tree.topLevelItem(i);
        rows.append(branch->text(0));
        for (int j = 0; j < branch->childCount(); ++j)
            rows.append("  " + branch->child(j)->text(0));
    }
    return rows;
}

struct WindowState {
    QRect geometry;
    Qt::WindowStates states;
    bool visible = false;
    bool operator==(const WindowState &) const = default;
};

QList<WindowState> States(const QMdiArea &area)
{
    QList<WindowState> list;
    for (QMdiSubWindow *sub : area.subWindowList())
        list.append({sub->geometry(), sub->windowState() & ~Qt::WindowActive, sub->isVisible()});
    return list;
}

// Where a layout shows one window at a time, every window fills the area, whatever its kind.
bool EveryWindowFills(const QMdiArea &area)
{
    for (QMdiSubWindow *sub : area.subWindowList())
        if (sub->isVisible() && (!sub->isMaximized() || sub->geometry() != area.viewport()->rect()))
            return false;
    return true;
}

QMdiSubWindow *Topmost(const QMdiArea &area)
{
    QMdiSubWindow *top = nullptr;
    for (QMdiSubWindow *sub : area.subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible())
            top = sub;
    return top;
}

bool InsideTheArea(const QMdiArea &area, const QMdiSubWindow *sub)
{
    return sub->isVisible() && area.viewport()->rect().contains(sub->geometry());
}

} // namespace

class TestWindowList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void orderIsByNetworkThenKind()
    {
        QObject one, two;
        QObject console, chan, query, dcc, otherServer, otherChan, laterChan;
        for (auto [object, name] : {std::pair{&console, "console"}, {&chan, "#a"}, {&query, "alice"}, {&dcc, "dcc"},
                                    {&otherServer, "two"}, {&otherChan, "#b"}, {&laterChan, "#c"}})
            object->setObjectName(name);
        WindowOrder order;
        order.add(&query, &one, Kind::Private);
        order.add(&otherChan, &two, Kind::Channel);
        order.add(&dcc, &one, Kind::Dcc);
        order.add(&chan, &one, Kind::Channel);
        order.add(&console, &one, Kind::Server);
        order.add(&otherServer, &two, Kind::Server);
        order.add(&laterChan, &one, Kind::Channel);
        QCOMPARE(Names(order), (QStringList{"console", "#a", "#c", "alice", "dcc", "two", "#b"}));

        QVERIFY(order.move(&laterChan, -1));    // the user's own order within a network
        QCOMPARE(Names(order), (QStringList{"console", "#c", "#a", "alice", "dcc", "two", "#b"}));
        QVERIFY(!order.move(&laterChan, -1));   // never before the server window
        QVERIFY(!order.move(&dcc, 1));          // never into another network
        QVERIFY(!order.move(&console, 1));

        order.remove(&chan);
        order.add(&chan, &one, Kind::Channel);  // opened again: at the end of its kind
        QCOMPARE(Names(order), (QStringList{"console", "#c", "#a", "alice", "dcc", "two", "#b"}));
    }

    void treeAndTabsShowTheOrderAndAltKeysFollowIt()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        MainWindow &frame = fixture.frame();
        QCOMPARE(frame.layout(), QStringLiteral("tree"));
        QVERIFY(frame.windowTree()->isVisibleTo(&frame));
        fixture.server().sendLine(QStringLiteral(":alice!a@h PRIVMSG tester :first"));
        QTRY_VERIFY(frame.tabs()->indexOfKey(QStringLiteral("alice")) >= 0);
        QVERIFY(fixture.join(QStringLiteral("#one")));
        QVERIFY(fixture.join(QStringLiteral("#two")));
        // Channels before private windows, whatever came first.
        QCOMPARE(frame.tabs()->keys(), (QStringList{"Console", "#one", "#two", "alice"}));
        const QString network = fixture.client().activeSession()->name;
        QTRY_COMPARE(TreeRows(*frame.windowTree()), (QStringList{network, "  #one", "  #two", "  alice"}));

        for (auto [key, expected] : {std::pair{Qt::Key_2, "#one"}, {Qt::Key_4, "alice"}, {Qt::Key_1, "Console"}}) {
            QTest::keyClick(&frame, key, Qt::AltModifier);
            auto *active = frame.clientArea()->activeSubWindow();
            QVERIFY(active);
            QCOMPARE(qobject_cast<ChildWindow *>(active->widget())->listKey(), QString::fromLatin1(expected));
        }
        // A click in the tree brings its window up, with the keyboard in its input line.
        frame.windowTree()->setCurrentItem(frame.windowTree()->itemOf(QStringLiteral("#two")));
        Q_EMIT frame.windowTree()->windowChosen(QStringLiteral("#two"));
        auto *two = qobject_cast<ChannelWindow *>(frame.windowOfKey(QStringLiteral("#two")));
        QCOMPARE(frame.clientArea()->activeSubWindow(), two->subWindow());
    }

    // A private window follows its partner's new nick in the list and its caption, in its place.
    void privateWindowFollowsTheNick()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        MainWindow &frame = fixture.frame();
        fixture.server().sendLine(QStringLiteral(":alice!a@h PRIVMSG tester :hi"));
        fixture.server().sendLine(QStringLiteral(":bob!b@h PRIVMSG tester :hi"));
        QTRY_VERIFY(frame.windowOfKey(QStringLiteral("bob")));
        auto *query = qobject_cast<QueryWindow *>(frame.windowOfKey(QStringLiteral("alice")));
        QVERIFY(query);
        const QString network = fixture.client().activeSession()->name;
        fixture.server().sendLine(QStringLiteral(":alice!a@h NICK :alicia"));
        QTRY_COMPARE(TreeRows(*frame.windowTree()), (QStringList{network, "  alicia", "  bob"}));
        QCOMPARE(query->windowTitle(), QStringLiteral("alicia"));
        QCOMPARE(fixture.client().messWins()->find(QStringLiteral("alicia")), static_cast<WindowView *>(query));
        // Its tab, in its place, reads the new nick.
        QCOMPARE(frame.tabs()->tabText(1), QStringLiteral("alicia"));
        QCOMPARE(frame.tabs()->tabText(2), QStringLiteral("bob"));
    }

    void orderSurvivesAReconnect()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        MainWindow &frame = fixture.frame();
        QVERIFY(fixture.join(QStringLiteral("#one")));
        fixture.server().sendLine(QStringLiteral(":alice!a@h PRIVMSG tester :hi"));
        QTRY_VERIFY(frame.tabs()->indexOfKey(QStringLiteral("alice")) >= 0);
        QVERIFY(fixture.join(QStringLiteral("#two")));
        const QStringList before = frame.tabs()->keys();

        fixture.server().abortClient();
        QTRY_VERIFY(!fixture.client().isConnected());
        // Kept and greyed while disconnected.
        QCOMPARE(frame.tabs()->keys(), before);
        QTRY_VERIFY(frame.windowTree()->itemOf(QStringLiteral("#one"))->foreground(0).color()
                    == frame.windowTree()->palette().color(QPalette::Disabled, QPalette::Text));
        QVERIFY(frame.windowTree()->itemOf(QStringLiteral("#one"))->font(0).italic());
        QVERIFY(fixture.connectToServer());
        fixture.server().sendLine(QStringLiteral(":srv 376 tester :End of MOTD"));
        QVERIFY(!fixture.server().waitForLine(QStringLiteral("JOIN #one")).isEmpty());
        fixture.server().sendLine(QStringLiteral(":tester!t@h JOIN #two"));
        fixture.server().sendLine(QStringLiteral(":tester!t@h JOIN #one"));
        QVERIFY(fixture.sync());
        QCOMPARE(frame.tabs()->keys(), before);
        QTRY_VERIFY(!frame.windowTree()->itemOf(QStringLiteral("#one"))->font(0).italic());
    }

    // A private message to a frame in the background changes no window's state, size or place.
    void nothingResizesItself_data()
    {
        LayoutRows();
    }

    void nothingResizesItself()
    {
        QFETCH(QString, layout);
        ClientFixture::Settings settings;
        settings.layout = layout;
        ClientFixture fixture(settings);
        MainWindow &frame = fixture.frame();
        frame.show();
        QCOMPARE(frame.layout(), layout);
        QVERIFY(fixture.connectToServer());
        auto *channel = qobject_cast<ChannelWindow *>(fixture.join(QStringLiteral("#calm"))->windowObject());
        QVERIFY(channel);
        channel->subWindow()->showMaximized();
        frame.clientArea()->setActiveSubWindow(channel->subWindow());
        // The area activates and maximizes its windows through queued events.
        QTest::qWait(50);
        const auto states = [&] { return States(*frame.clientArea()); };
        const QList<WindowState> before = states();

        fixture.server().sendLine(QStringLiteral(":dave!d@h PRIVMSG tester :are you there?"));
        QTRY_VERIFY(fixture.client().messWins()->find(QStringLiteral("dave")));
        // The new window exists: taking the focus would be a queued reaction.
        QTest::qWait(50);
        QCOMPARE(frame.clientArea()->activeSubWindow(), channel->subWindow());
        QCOMPARE(states().mid(0, before.size()), before);
        QCOMPARE(Topmost(*frame.clientArea()), channel->subWindow());   // the new one stays behind
        QVERIFY(channel->subWindow()->isMaximized() || layout != QLatin1String("frame"));
    }

    // A transfer window (of a fixed size) and the File Transfers window: in the layouts of one
    // window at a time they fill the area like any other; in the frame they appear inside the
    // area and change no other window. Back in a conversation, it fills the area again.
    void transferWindowsKeepTheLayout_data()
    {
        LayoutRows();
    }

    void transferWindowsKeepTheLayout()
    {
        QFETCH(QString, layout);
        const bool floating = layout == QLatin1String("frame");
        ClientFixture::Settings settings;
        settings.layout = layout;
        ClientFixture fixture(settings);
        MainWindow &frame = fixture.frame();
        QMdiArea &area = *frame.clientArea();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(fixture.connectToServer());
        QVERIFY(fixture.join(QStringLiteral("#one")));
        auto *channel = qobject_cast<ChannelWindow *>(fixture.join(QStringLiteral("#two"))->windowObject());
        if (floating)
            channel->subWindow()->showMaximized();   // the user's choice, which must stay
        area.setActiveSubWindow(channel->subWindow());
        QTest::qWait(50);
        QVERIFY(floating || EveryWindowFills(area));
        // The area's own tabs stay hidden and take no room: the window reaches its top.
        QCOMPARE(area.viewport()->geometry(), area.contentsRect());
        const QList<WindowState> before = States(area);

        QTemporaryDir files;
        QFile file(files.filePath(QStringLiteral("song.ogg")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(2048));
        file.close();
        fixture.client().SendFilesTo(QStringLiteral("bob"), {file.fileName()});
        DccTransferWindow *transfer = nullptr;
        QTRY_VERIFY((transfer = frame.findChild<DccTransferWindow *>()) && transfer->subWindow()->isVisible());
        QTest::qWait(50);
        QCOMPARE(area.activeSubWindow(), transfer->subWindow());
        // Its tab reads its caption, as the list does, not the number that keys it.
        QTRY_COMPARE(frame.tabs()->tabText(frame.tabs()->indexOfKey(transfer->listKey())),
                     MainWindow::DisplayText(transfer->windowTitle()));
        QVERIFY(transfer->windowTitle().contains(QStringLiteral("bob")));
        if (floating) {
            QCOMPARE(States(area).mid(0, before.size()), before);
            QVERIFY(InsideTheArea(area, transfer->subWindow()));
            QVERIFY(!transfer->subWindow()->isMaximized());
        } else {
            QVERIFY(EveryWindowFills(area));
            QCOMPARE(transfer->geometry(), transfer->subWindow()->contentsRect());   // from the top left
        }

        const QList<WindowState> withTransfer = States(area);
        FileTransfersWindow *list = FileTransfersWindow::showIn(&area, fixture.client());
        auto *listWindow = qobject_cast<QMdiSubWindow *>(list->parentWidget());
        QTest::qWait(50);
        QCOMPARE(area.activeSubWindow(), listWindow);
        if (floating) {
            QCOMPARE(States(area).mid(0, withTransfer.size()), withTransfer);
            QVERIFY(InsideTheArea(area, listWindow));
        } else {
            QVERIFY(EveryWindowFills(area));
        }

        const QList<WindowState> withList = States(area);
        frame.selectTab(channel->listKey());
        QTest::qWait(50);
        QCOMPARE(area.activeSubWindow(), channel->subWindow());
        if (floating) {
            QCOMPARE(States(area), withList);
            return;
        }
        QVERIFY(EveryWindowFills(area));
        // Switched to the frame, the transfer window has its fixed size again.
        frame.applyLayout(QStringLiteral("frame"));
        QVERIFY(!transfer->subWindow()->isMaximized());
        QCOMPARE(transfer->subWindow()->minimumSize(), transfer->subWindow()->maximumSize());
        QCOMPARE(transfer->minimumSize(), transfer->maximumSize());
        QVERIFY(transfer->width() < area.viewport()->width());
        QVERIFY(InsideTheArea(area, transfer->subWindow()));
    }

    // The keyboard goes to the input line of the window shown, in every layout, from the start.
    void theShownWindowHasTheKeyboard_data()
    {
        LayoutRows();
    }

    void theShownWindowHasTheKeyboard()
    {
        QFETCH(QString, layout);
        ClientFixture::Settings settings;
        settings.layout = layout;
        ClientFixture fixture(settings);
        MainWindow &frame = fixture.frame();
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        auto *console = frame.consoleWindow();
        QTRY_COMPARE(QApplication::focusWidget(), console->inputWidget());
        QVERIFY(fixture.connectToServer());
        auto *channel = qobject_cast<ChannelWindow *>(fixture.join(QStringLiteral("#one"))->windowObject());
        QTRY_COMPARE(QApplication::focusWidget(), channel->inputWidget());
    }

    // A topic's formatting codes stay out of the sub-window's title bar; scripts read the
    // caption as the client set it.
    void titleBarsShowNoFormattingCodes()
    {
        ClientFixture::Settings settings;
        settings.layout = QStringLiteral("frame");
        ClientFixture fixture(settings);
        QVERIFY(fixture.connectToServer());
        auto *channel = qobject_cast<ChannelWindow *>(fixture.join(QStringLiteral("#one"))->windowObject());
        fixture.server().sendLine(QStringLiteral(":bob!b@h TOPIC #one :Tom & Jerry \x02" "bold\x02 \x03" "4red"));
        QTRY_VERIFY(channel->windowTitle().contains(QStringLiteral("Jerry")));
        QCOMPARE(channel->subWindow()->windowTitle(), QStringLiteral("[#one] Tom & Jerry bold red"));
        QVERIFY(channel->windowTitle().contains(QChar(0x02)));
    }

    // With a window in front that has no tab of its own (File Transfers), the entry of the
    // conversation still selected in the list brings that conversation back.
    void theSelectedEntryBringsItsWindowBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("click in the list") << "list";
        QTest::newRow("Window menu") << "menu";
    }

    void theSelectedEntryBringsItsWindowBack()
    {
        QFETCH(QString, way);
        ClientFixture fixture;
        MainWindow &frame = fixture.frame();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(fixture.connectToServer());
        auto *channel = qobject_cast<ChannelWindow *>(fixture.join(QStringLiteral("#one"))->windowObject());
        QTRY_COMPARE(frame.clientArea()->activeSubWindow(), channel->subWindow());
        QTRY_VERIFY(frame.windowTree()->itemOf(QStringLiteral("#one")));
        FileTransfersWindow *list = FileTransfersWindow::showIn(frame.clientArea(), fixture.client());
        QCOMPARE(frame.clientArea()->activeSubWindow(), list->parentWidget());
        QCOMPARE(frame.tabs()->keyAt(frame.tabs()->currentIndex()), QStringLiteral("#one"));

        if (way == QLatin1String("list")) {
            WindowTree *tree = frame.windowTree();
            const QRect entry = tree->visualItemRect(tree->itemOf(QStringLiteral("#one")));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, entry.center());
        } else {
            QMenu menu;
            frame.fillWindowMenu(&menu);
            QAction *entry = nullptr;
            for (QAction *action : menu.actions())
                if (action->text() == QStringLiteral("[#one]"))
                    entry = action;
            QVERIFY(entry);
            entry->trigger();
        }
        QCOMPARE(frame.clientArea()->activeSubWindow(), channel->subWindow());
        QCOMPARE(Topmost(*frame.clientArea()), channel->subWindow());
        QVERIFY(channel->subWindow()->isMaximized());
    }
};

QTEST_MAIN(TestWindowList)
#include "tst_windowlist.moc"
