// What today's servers add: netsplit and netjoin batches folded into one line per channel, and
// the notify list watched with MONITOR.
#include "core/WindowRegistry.h"
#include "FakeWindows.h"
#include "TestEvents.h"
#include "tests/support/FakeIrcServer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Feeds a client raw lines from a FakeIrcServer and checks how several server events end up as one
// visible result. Batches of quits and joins become a single line in a channel, the 005 reply
// renames the connection and sets the size of the watched list, and an echoed message replaces the
// local copy. The tests build their own ClientFixture on a temporary folder and connect it to
// their own server, so no state passes between them.
class TestIrcv3Events : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitAndJoinFoldIntoOneLinePerChannel()
    {
        QTemporaryDir folder;
        ClientFixture f(folder.path(), ClientSettings({"DISPLAY/THEME=classic"}));
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        for (const char *name : {"#one", "#two"}) {
            FakeChannel *channel = f.join(name);
            QVERIFY(channel);
            f.client->handleNamesList(name, "alice bob carol");
        }
        server.sendLine("BATCH +s1 netsplit irc.a.test irc.b.test");
        // A QUIT names no channel, so both nicks leave #one and #two alike. Carol is not in the
        // batch and has to stay.
        for (const char *nick : {"alice", "bob"})
            server.sendLine("@batch=s1 :" + QByteArray(nick) + "!u@h QUIT :irc.a.test irc.b.test");
        server.sendLine("BATCH -s1");
        FakeChannel *one = f.channel("#one");
        // The checks below follow without another wait, so the quits and the folded line must all
        // have been dealt with by the time alice is gone.
        QVERIFY(QTest::qWaitFor([&] { return !one->nicks.has("alice"); }));
        QVERIFY(!one->nicks.has("bob"));
        QVERIFY(one->nicks.has("carol"));
        QCOMPARE(one->out.lines.filter("Netsplit").size(), 1);
        QCOMPARE(one->out.last(), QString::fromUtf8("*** Netsplit: irc.a.test \u2194 irc.b.test, 2 quits: alice, bob"));
        QVERIFY(f.channel("#two")->out.last().contains("2 quits"));

        server.sendLine("BATCH +j1 netjoin irc.a.test irc.b.test");
        // A JOIN does name its channel. Alice returns to #one alone, which gives "1 back" there
        // and leaves her missing from #two.
        server.sendLine("@batch=j1 :alice!u@h JOIN #one");
        server.sendLine("BATCH -j1");
        QVERIFY(QTest::qWaitFor([&] { return one->nicks.has("alice"); }));
        QCOMPARE(one->out.last(), QString::fromUtf8("*** Netsplit over: irc.a.test \u2194 irc.b.test, 1 back: alice"));
        QVERIFY(!f.channel("#two")->nicks.has("alice"));
    }

    void aConnectionTakesTheNameOfItsServersNetwork()
    {
        QTemporaryDir folder;
        ClientFixture f(folder.path(), ClientSettings());
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // Until the server gives a name, the address connected to serves as the network's name.
        QCOMPARE(f.client->networkName(), QString("127.0.0.1"));
        server.sendLine(":srv 005 tarvex CHANTYPES=# NETWORK=TestNet :are supported by this server");
        server.sendLine(":srv 376 tarvex :End of MOTD");
        QVERIFY(QTest::qWaitFor([&] { return f.client->networkName() == "TestNet"; }));
    }

    void notifyListUsesMonitorWithinTheServersLimit()
    {
        QTemporaryDir folder;
        ClientFixture f(folder.path(), ClientSettings());
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // The limit of 2 must be known before /notify is typed. Of three nicks, alice and bob then
        // go out in one MONITOR command, and carol is named to the user as not watched.
        server.sendLine(":srv 005 tarvex MONITOR=2 :are supported");
        server.sendLine(":srv 376 tarvex :End of MOTD");
        QSignalSpy notify(f.client.get(), &ClientManager::onUpdateNotifyWindow);
        f.client->ProcessUserCommands(&f.console(), "/notify alice bob carol", QString());
        const QString monitor = server.waitFor(QRegularExpression("^MONITOR \\+ "));
        QCOMPARE(monitor, QString("MONITOR + alice,bob"));
        QVERIFY(f.console().last().contains("at most 2 nicks: carol not watched"));
        // 730 lists nicks that are online, here with user and host, which the signal leaves out:
        // its first argument becomes "alice bob". 731 lists those gone offline, so after alice's
        // it is "bob".
        server.sendLine(":srv 730 tarvex :alice!a@h,bob!b@h");
        QVERIFY(QTest::qWaitFor([&] { return !notify.isEmpty() && notify.last().at(0).toString() == "alice bob"; }));
        server.sendLine(":srv 731 tarvex :alice");
        QVERIFY(QTest::qWaitFor([&] { return notify.last().at(0).toString() == "bob"; }));
        // No minute poll for a server that tells by itself.
        f.client->pollNotifyLists();
        // The empty action adds nothing of its own; it gathers what the poll above may have sent,
        // and an ISON among that would be a needless request.
        QVERIFY(f.sentBy(server, [] {}).filter(QRegularExpression("^ISON")).isEmpty());
    }

    // With echo-message the server's copy is what the windows show: each line once.
    void ownLinesShowOnceWhenTheServerEchoes_data()
    {
        QTest::addColumn<QString>("window");   // where it is typed: "#c" or "bob"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("echo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("channel text") << "#c" << "hello all" << QByteArray("PRIVMSG #c :hello all") << "hello all";
        // The literal is split after \x01 because A and C are hex digits and would otherwise be
        // read as part of the escape.
        QTest::newRow("/me in a channel") << "#c" << "/me waves" << QByteArray("PRIVMSG #c :\x01" "ACTION waves\x01")
                                          << "waves";
        QTest::newRow("private text") << "bob" << "psst" << QByteArray("PRIVMSG bob :psst") << "psst";
        QTest::newRow("/me in a private window") << "bob" << "/me nods" << QByteArray("PRIVMSG bob :\x01" "ACTION nods\x01")
                                                 << "nods";
        // The one row where the line is typed in one window and shown in another: typed in #c,
        // shown in bob's.
        QTest::newRow("/query with text") << "#c" << "/query bob how are you" << QByteArray("PRIVMSG bob :how are you")
                                          << "how are you";
    }

    void ownLinesShowOnceWhenTheServerEchoes()
    {
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(QByteArray, echo);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        ClientFixture f(folder.path(), ClientSettings());
        FakeIrcServer server;
        // With false the test plays the registration itself, since echo-message has to be offered
        // and acknowledged before the welcome.
        QVERIFY(f.connectTo(server, false));
        server.sendLine(":srv CAP * LS :echo-message");
        QVERIFY(!server.waitFor(QRegularExpression("^CAP REQ :echo-message")).isEmpty());
        server.sendLine(":srv CAP tarvex ACK :echo-message");
        QVERIFY(!server.waitFor(QRegularExpression("^CAP END")).isEmpty());
        server.sendLine(":srv 001 tarvex :Welcome");
        // Typing has to wait for this. A client not yet counting on echoes could show the line
        // itself, and the server's copy would make it two.
        QVERIFY(QTest::qWaitFor([&] { return f.client->echoesOwnMessages(); }));
        FakeChannel *channel = f.join("#c");
        f.client->handlePrivateMessage(TestEvents::privateMessage("bob", "hi"));   // opens bob's window
        FakeMessage *bob = f.message("bob");
        QVERIFY(channel && bob);
        // box is where the line is typed and target, further down, where it must show; echo tells
        // the second by the recipient it names.
        FakeOutput &box = window == "#c" ? channel->out : bob->out;
        f.client->submitInput(&box, typed, window);
        // The row's echo serves twice: as the exact line the client must send and, behind our own
        // prefix, as the copy the server returns.
        QVERIFY(!server.waitFor(QRegularExpression("^" + QRegularExpression::escape(QString::fromLatin1(echo)) + "$")).isEmpty());
        server.sendLine(":tarvex!tv@localhost " + echo);
        FakeOutput &target = echo.contains("PRIVMSG #c") ? channel->out : bob->out;
        QVERIFY(QTest::qWaitFor([&] { return target.lines.join('\n').contains(shown); }));
        // After the echo showed: a second copy would follow at once.
        QTest::qWait(50);
        QCOMPARE(target.lines.filter(shown).size(), 1);
        // The other window must hold no copy, which for the /query row means that #c, where it was
        // typed, stays without the text.
        QCOMPARE((&target == &channel->out ? bob->out : channel->out).lines.filter(shown).size(), 0);
    }
};

QTEST_MAIN(TestIrcv3Events)
#include "tst_ircv3_events.moc"
