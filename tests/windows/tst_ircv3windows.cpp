// The frame's side of typing notifications and accounts: the status bar tells who types in the
// window in front, what the user types there goes out as notifications, and a member's account
// shows in the nick list's tooltip.
#include "ClientFixture.h"

#include "protocol/IrcEngine.h"
#include "windows/ChannelWindow.h"
#include "windows/InputLine.h"
#include "windows/NickList.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

// Both tests build a fixture of their own and go through connectWithTags first, because typing and
// account news travel in message tags, which the server may send once the client has negotiated
// them.
class TestIrcv3Windows : public QObject
{
    Q_OBJECT

    // Registers with message-tags (and what the server offers with it) acknowledged.
    static bool connectWithTags(ClientFixture &f)
    {
        f.frame().connectCommand();
        if (!f.server().waitForClient() || f.server().waitForLine(QStringLiteral("USER ")).isEmpty())
            return false;
        // The scripted server answers in the order of a real registration: capability list,
        // acknowledgement, then 001. The client has to see the offer before it can ask for
        // anything, so the next wait depends on this line.
        f.server().sendLine(QStringLiteral(":srv CAP * LS :message-tags account-tag"));
        const QString request = f.server().waitForLine(QStringLiteral("CAP REQ"));
        // Echoes back exactly what the client asked for: mid(9) cuts the nine characters of "CAP
        // REQ :" and keeps the names after it. Had no request come, the list would be empty and
        // the final wait would fail.
        f.server().sendLine(QStringLiteral(":srv CAP tester ACK :") + request.mid(9));
        f.server().sendLine(QStringLiteral(":srv 001 tester :Welcome"));
        // Waits on the client's engine, not on the server, since the acknowledgement is handled
        // after it was sent. The null test comes first because the condition is polled repeatedly
        // and may run without an engine.
        return QTest::qWaitFor([&] { return f.client().irc() && f.client().irc()->hasCapability("message-tags"); });
    }

private Q_SLOTS:
    void typingShowsInTheStatusBarAndGoesOut()
    {
        ClientFixture f;
        QVERIFY(f.server().isListening());
        QVERIFY(connectWithTags(f));
        auto *channel = dynamic_cast<ChannelWindow *>(f.join("#c"));
        QVERIFY(channel);
        QVERIFY(QTest::qWaitFor([&] { return f.frame().clientArea()->activeSubWindow() != nullptr; }));
        auto *panel = f.frame().statusBar()->findChild<QLabel *>("typing_status");
        QVERIFY(panel);
        QVERIFY(panel->isHidden());
        f.server().sendLine("@+typing=active :alice!a@h TAGMSG #c");
        QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }));
        QCOMPARE(panel->text().trimmed(), QString::fromUtf8("alice is typing\u2026"));
        // Her message ends the typing state by itself: no done notification is sent, yet the panel
        // must hide.
        f.server().sendLine(":alice!a@h PRIVMSG #c :hello");
        QVERIFY(QTest::qWaitFor([&] { return panel->isHidden(); }));

        channel->sendrtb()->setFocus();
        QTest::keyClicks(channel->sendrtb(), "hi");
        QVERIFY(!f.server().waitForLine("@+typing=active TAGMSG #c").isEmpty());
        // Two backspaces empty the line of "hi" again, and text taken back unsent is announced as
        // done.
        QTest::keyClick(channel->sendrtb(), Qt::Key_Backspace);
        QTest::keyClick(channel->sendrtb(), Qt::Key_Backspace);
        QVERIFY(!f.server().waitForLine("@+typing=done TAGMSG #c").isEmpty());
    }

    void aMembersAccountIsInTheirTooltip()
    {
        ClientFixture f;
        QVERIFY(connectWithTags(f));
        auto *channel = dynamic_cast<ChannelWindow *>(f.join("#c"));
        QVERIFY(channel);
        f.server().sendLine(":srv 353 tester = #c :tester @alice");
        f.server().sendLine(":srv 366 tester #c :End of /NAMES list.");
        // The list is reached through an interface pointer, so it is cross-cast to QObject before
        // qobject_cast can check its class; a missing list stays null and fails the next check.
        auto *list = qobject_cast<NickList *>(channel->nickList() ? dynamic_cast<QObject *>(channel->nickList()) : nullptr);
        QVERIFY(list);
        QVERIFY(QTest::qWaitFor([&] { return list->has("alice"); }));
        f.server().sendLine("@account=alice_acc :alice!a@h PRIVMSG #c :hi");
        QVERIFY(QTest::qWaitFor([&] { return list->memberTooltip("alice") == "alice\nAccount: alice_acc"; }));
        // The pointer resting on the row shows it.
        const QList<QListWidgetItem *> rows = list->findItems("@alice", Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        channel->show();
        const QPoint onRow = list->visualItemRect(rows.constFirst()).center();
        // The event goes to the viewport, the widget that gets mouse and help events in a scroll
        // area, with the position in its coordinates and again in global ones.
        QHelpEvent rest(QEvent::ToolTip, onRow, list->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(list->viewport(), &rest);
        QCOMPARE(QToolTip::text(), QString("alice\nAccount: alice_acc"));
    }
};

QTEST_MAIN(TestIrcv3Windows)
#include "tst_ircv3windows.moc"
