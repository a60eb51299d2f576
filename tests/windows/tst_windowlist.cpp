// The window list: the order of windows by network and kind, the tree and the tabs that show
// it, Alt+1..0 on that order, the order across a reconnect, and a frame that changes no
// window's size or state by itself in any layout.
#include "ClientFixture.h"

#include "core/NetworkSession.h"
#include "core/WindowRegistry.h"
#include "windows/ChannelWindow.h"
#include "windows/ConsoleWindow.h"
#include "windows/KeyedTabBar.h"
#include "windows/QueryWindow.h"
#include "windows/WindowOrder.h"
#include "windows/WindowTree.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

using Kind = WindowOrder::Kind;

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
        QTest::addColumn<QString>("layout");
        QTest::newRow("tree") << "tree";
        QTest::newRow("tabs") << "tabs";
        QTest::newRow("frame") << "frame";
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
        const auto states = [&] {
            QList<WindowState> list;
            for (QMdiSubWindow *sub : frame.clientArea()->subWindowList())
                list.append({sub->geometry(), sub->windowState() & ~Qt::WindowActive, sub->isVisible()});
            return list;
        };
        const QList<WindowState> before = states();

        fixture.server().sendLine(QStringLiteral(":dave!d@h PRIVMSG tester :are you there?"));
        QTRY_VERIFY(fixture.client().messWins()->find(QStringLiteral("dave")));
        // The new window exists: taking the focus would be a queued reaction.
        QTest::qWait(50);
        QCOMPARE(frame.clientArea()->activeSubWindow(), channel->subWindow());
        QCOMPARE(states().mid(0, before.size()), before);
        QVERIFY(channel->subWindow()->isMaximized() || layout != QLatin1String("frame"));
    }
};

QTEST_MAIN(TestWindowList)
#include "tst_windowlist.moc"
