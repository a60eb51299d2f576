// The whole client against a real ngircd: connecting from the menu, the road of a channel
// message and its answer, private messages, CTCP answers, kicks, nick collisions, a lost
// connection with its one reconnect, the notify poll and Exit while connected.
#include "E2eFixture.h"
#include "tests/support/RequireServer.h"

#include "core/WindowRegistry.h"
#include "text/Palette.h"
#include "windows/InputLine.h"
#include "windows/KeyedTabBar.h"
#include "windows/NickList.h"
#include "windows/NotifyWindow.h"
#include "windows/RichTextView.h"
#include "windows/ChannelWindow.h"
#include "windows/QueryWindow.h"

#include <QAction>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QMdiArea>
#include <QTest>

namespace {

const QString Ctcp(QChar(1));

using Fx = E2eFixture;

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVER(NgircdServer);
    }

    void channelMessageRoad()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        QCOMPARE(fixture.frame().statusPanel(QStringLiteral("connected_status")).trimmed(),
                 QStringLiteral("Connected to ") + fixture.relay().address());
        // The version lines of the client and its components come first.
        QVERIFY(fixture.consoleText()->allText().contains(QStringLiteral("IrcEngine")));

        auto peer = fixture.peer(QStringLiteral("peer"));
        QVERIFY(peer);
        ChannelWindow *window = fixture.joinFromConsole(QStringLiteral("#road"));
        QVERIFY(window);
        QVERIFY(fixture.frame().tabs()->indexOfKey(QStringLiteral("#road")) >= 0);
        QCOMPARE(fixture.consoleInput()->text(), QString());

        peer->send("JOIN #road");
        QVERIFY(QTest::qWaitFor([&] { return window->nicklist()->has(QStringLiteral("peer")); }, 5000));

        // Another window has the focus: the channel's tab lights up for a line with the highlight word.
        fixture.frame().selectTab(QStringLiteral("Console"));
        peer->send("PRIVMSG #road :hello tester, are you there?");
        QVERIFY(E2eFixture::waitForText(window->chanrtb(), QStringLiteral("<peer>   hello tester, are you there?")));
        QCOMPARE(E2eFixture::colourOf(window->chanrtb(), QStringLiteral("<peer>   hello tester")),
                 PaletteColour(fixture.client().CLR_HIGHLIGHT));
        const int tab = fixture.frame().tabs()->indexOfKey(QStringLiteral("#road"));
        QVERIFY(QTest::qWaitFor([&] { return fixture.frame().tabs()->isHighlighted(tab); }, 2000));

        // A line without the word keeps the message colour.
        peer->send("PRIVMSG #road :just chatting");
        QVERIFY(E2eFixture::waitForText(window->chanrtb(), QStringLiteral("<peer>   just chatting")));
        QCOMPARE(E2eFixture::colourOf(window->chanrtb(), QStringLiteral("just chatting")),
                 PaletteColour(fixture.client().CLR_MESSAGE));

        E2eFixture::type(window->sendrtb(), QStringLiteral("yes, here"));
        QVERIFY(!peer->waitFor(Fx::fromNick(QStringLiteral("tester"), QStringLiteral("PRIVMSG #road :yes, here$"))).isEmpty());
        QVERIFY(window->chanrtb()->allText().contains(QStringLiteral("[[tester]]   yes, here")));
    }

    void privateMessageOpensMessageWindow()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("friend"));
        QVERIFY(peer);
        peer->send("PRIVMSG tester :psst, a word in private");
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("friend")) != nullptr; }, 5000));
        QueryWindow *window = fixture.message(QStringLiteral("friend"));
        QVERIFY(E2eFixture::waitForText(window->outputView(), QStringLiteral("<friend>   psst, a word in private")));
        QVERIFY(fixture.frame().tabs()->indexOfKey(QStringLiteral("friend")) >= 0);

        E2eFixture::type(window->inputLine(), QStringLiteral("go on"));
        QVERIFY(!peer->waitFor(Fx::fromNick(QStringLiteral("tester"), QStringLiteral("PRIVMSG friend :go on$"))).isEmpty());

        // A second message goes into the same window.
        peer->send("PRIVMSG tester :more");
        QVERIFY(E2eFixture::waitForText(window->outputView(), QStringLiteral("<friend>   more")));
        QCOMPARE(fixture.client().messWins()->size(), 1);
    }

    void ctcpQueriesAnswered_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("reply");   // empty: the local date and time
        QTest::addColumn<QString>("note");    // the console line
        QTest::newRow("VERSION") << "VERSION" << "VERSION Tarvex II  (v1.3)" << "[VERSION] asker";
        QTest::newRow("version in lower case") << "version" << "VERSION Tarvex II  (v1.3)" << "[VERSION] asker";
        QTest::newRow("PING") << "PING" << "PING pong-reply" << "[PING] asker";
        QTest::newRow("time-stamped PING, no script on") << "PING 1766390000 123" << "PING 1766390000 123"
                                                         << "[PING] asker";
        QTest::newRow("CLIENTINFO") << "CLIENTINFO" << "CLIENTINFO ACTION CLIENTINFO DCC FINGER PING TIME USERINFO VERSION"
                                    << "[CLIENTINFO] asker";
        QTest::newRow("TIME") << "TIME" << QString() << "[TIME] asker";
    }

    void ctcpQueriesAnswered()
    {
        QFETCH(QString, query);
        QFETCH(QString, reply);
        QFETCH(QString, note);
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("asker"));
        QVERIFY(peer);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        peer->send(("PRIVMSG tester :" + Ctcp + query + Ctcp).toUtf8());
        const QString line = peer->waitFor(Fx::fromNick(QStringLiteral("tester"), QStringLiteral("NOTICE asker :")));
        QVERIFY2(!line.isEmpty(), "no reply");
        const QString text = line.section(QStringLiteral(" :"), 1);
        if (reply.isEmpty()) {
            // "TIME Tue Dec 22 08:21:23 2026": the year in full and the seconds.
            QVERIFY2(text.startsWith(Ctcp + "TIME ") && text.endsWith(Ctcp), qPrintable(text));
            const QDateTime answered = QLocale::c().toDateTime(text.mid(6).chopped(1), "ddd MMM d HH:mm:ss yyyy");
            QVERIFY2(answered >= before && answered <= QDateTime::currentDateTime(), qPrintable(text));
        } else {
            QCOMPARE(text, Ctcp + reply + Ctcp);
        }
        QVERIFY(fixture.consoleText()->allText().contains(note));
    }

    void kickTakesTheChannelWindowAway()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto op = fixture.peer(QStringLiteral("op"));
        QVERIFY(op);
        op->send("JOIN #kick");   // first in: operator
        QVERIFY(!op->waitFor(QRegularExpression(QStringLiteral(" 366 op #kick "))).isEmpty());
        ChannelWindow *window = fixture.joinFromConsole(QStringLiteral("#kick"));
        QVERIFY(window);
        QCOMPARE(window->nicklist()->text(QStringLiteral("op")), QStringLiteral("@op"));
        const QPointer<ChannelWindow> watched(window);

        op->send("KICK #kick tester :out you go");
        QVERIFY(QTest::qWaitFor([&] { return fixture.client().chanWins()->find(QStringLiteral("#kick")) == nullptr; }, 5000));
        QCOMPARE(fixture.frame().tabs()->indexOfKey(QStringLiteral("#kick")), -1);
        QVERIFY(!watched || !watched->isVisible());
        // Who and why, in red in the console.
        const QString said = QStringLiteral("You were kicked from #kick by op (out you go)");
        QVERIFY(E2eFixture::waitForText(fixture.consoleText(), said));
        QCOMPARE(E2eFixture::colourOf(fixture.consoleText(), said), PaletteColour(4));
        // No PART follows a kick: the server never hears of the channel again from us.
        fixture.client().Send(QStringLiteral("PRIVMSG op :after the kick\r\n"));
        QVERIFY(!op->waitFor(Fx::fromNick(QStringLiteral("tester"), QStringLiteral("PRIVMSG op :after the kick"))).isEmpty());
        QVERIFY(!op->received().join('\n').contains(QStringLiteral("PART #kick")));
    }

    void nickCollisionAtConnectTakesTheOtherNick()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startServer());
        auto holder = fixture.peer(QStringLiteral("tester"));
        QVERIFY(holder);
        QVERIFY(fixture.connectFromMenu());
        QCOMPARE(fixture.client().nickName(), QStringLiteral("tester_"));
        QVERIFY(fixture.consoleText()->allText().contains(QStringLiteral("ERROR 433")));
        // The server knows the client by its other nick.
        holder->send("PRIVMSG tester_ :are you my twin?");
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("tester")) != nullptr; }, 5000));
    }

    void lostConnectionReconnectsOnceAfterTheInterval()
    {
        constexpr int interval = 2500;   // the product waits 35 s; the test hook shortens it
        E2eFixture::Settings settings;
        settings.retries = 1;
        E2eFixture fixture(settings);
        fixture.frame().setReconnectIntervalForTests(interval);
        QVERIFY(fixture.startAndConnect());
        QCOMPARE(fixture.relay().connectionsAccepted(), 1);
        QVERIFY(fixture.joinFromConsole(QStringLiteral("#back")));

        QElapsedTimer sinceLost;
        sinceLost.start();
        fixture.server().stop();
        QVERIFY(QTest::qWaitFor([&] { return !fixture.client().isConnected(); }, 5000));
        QCOMPARE(fixture.frame().statusPanel(QStringLiteral("connected_status")).trimmed(), QStringLiteral("Disconnected"));
        QVERIFY(fixture.frame().reconnectTimer()->isActive());
        QVERIFY(fixture.restartServer());

        // One attempt, not before the interval, and no second one after it.
        QVERIFY(QTest::qWaitFor([&] { return fixture.relay().connectionsAccepted() == 2; }, interval + 5000));
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY2(sinceLost.elapsed() >= interval * 95 / 100, qPrintable(QString::number(sinceLost.elapsed())));
        QVERIFY(QTest::qWaitFor([&] { return fixture.client().isConnected(); }, 5000));
        QVERIFY(E2eFixture::waitForText(fixture.consoleText(), QStringLiteral("Welcome to the Internet Relay Network")));
        // Connected with the timer stopped; past one more interval no other attempt came.
        QVERIFY(!fixture.frame().reconnectTimer()->isActive());
        QTest::qWait(interval + 100);
        QCOMPARE(fixture.relay().connectionsAccepted(), 2);
        // The new session works.
        auto peer = fixture.peer(QStringLiteral("peer"));
        QVERIFY(peer);
        peer->send("PRIVMSG tester :welcome back");
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("peer")) != nullptr; }, 5000));
    }

    void requestedDisconnectDoesNotReconnect()
    {
        E2eFixture::Settings settings;
        settings.retries = 3;
        E2eFixture fixture(settings);
        fixture.frame().setReconnectIntervalForTests(300);
        QVERIFY(fixture.startAndConnect());
        fixture.frame().findChild<QAction *>(QStringLiteral("disconnect_mnu"))->trigger();
        QVERIFY(!fixture.client().isConnected());
        // No timer set; past more than one interval no attempt came on another way either.
        QVERIFY(!fixture.frame().reconnectTimer()->isActive());
        QTest::qWait(400);
        QCOMPARE(fixture.relay().connectionsAccepted(), 1);
    }

    void notifyPollShowsWhoIsOnline()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("buddy"));
        QVERIFY(peer);
        E2eFixture::type(fixture.consoleInput(), QStringLiteral("/notify buddy nobody"));
        QVERIFY(fixture.frame().notifyTimer()->isActive());
        QCOMPARE(fixture.frame().notifyTimer()->interval(), 60000);
        fixture.frame().notifyPoll();   // what the timer runs every minute
        QVERIFY(QTest::qWaitFor([&] {
            return fixture.frame().notifyWindow() && fixture.frame().notifyWindow()->nicks() == QStringList{QStringLiteral("buddy")};
        }, 5000));
    }

    void exitWhileConnectedQuitsAndClosesEverything()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("witness"));
        QVERIFY(peer);
        for (const char *name : {"#one", "#two"}) {
            peer->send(QByteArray("JOIN ") + name);
            QVERIFY(fixture.joinFromConsole(QString::fromLatin1(name)));
        }
        peer->send("PRIVMSG tester :hi");
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("witness")) != nullptr; }, 5000));
        QPointer<QMdiArea> area = fixture.frame().clientArea();
        QVERIFY(area->subWindowList().size() >= 4);

        fixture.frame().findChild<QAction *>(QStringLiteral("exit_mnu"))->trigger();
        // The quit alone, so the channels' members see its reason.
        const QString quit = peer->waitFor(Fx::fromNick(QStringLiteral("tester"), QStringLiteral("QUIT")));
        QVERIFY2(quit.contains(QStringLiteral("See you")), qPrintable(quit));
        QVERIFY(QTest::qWaitFor([&] { return fixture.relay().fromClients().contains("QUIT :See you\r\n"); }, 5000));
        QVERIFY(!fixture.relay().fromClients().contains("PART"));
        QVERIFY(!fixture.frame().isVisible());
        QVERIFY(fixture.frame().client() == nullptr);
        QVERIFY(QTest::qWaitFor([&] {
            for (QMdiSubWindow *sub : area->subWindowList()) {
                if (sub->isVisible())
                    return false;
            }
            return true;
        }, 3000));
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
