// Large but ordinary loads and floods from a hostile server, against the whole client: bursts of
// joins, thousands of private senders, endless nick collisions, join and kick loops, joins with
// no channel name, and a connection the server keeps open after the user disconnects. Each
// case asserts the bound the client keeps: lines queued, windows opened, objects held.
#include "HostileClient.h"

#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "windows/ChannelWindow.h"
#include "windows/KeyedTabBar.h"
#include "windows/NickList.h"
#include "windows/QueryWindow.h"
#include "windows/RichTextView.h"

#include <QApplication>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>

namespace {

const QByteArray Ctcp("\x01");

using Hostile::answersPing;
using Hostile::connectClient;
using Hostile::linesStartingWith;

QByteArray namesOf(int channel, int nicks)
{
    QByteArray list;
    for (int i = 0; i < nicks; ++i)
        list += (i == 0 ? "@n" : " n") + QByteArray::number(channel) + "x" + QByteArray::number(i);
    return list;
}

} // namespace

class TestHostileLoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // 200 channels joined at once with 100 nicks each: the names lists that came with the joins
    // make the client ask for none, and a CTCP query right behind the burst is answered before
    // any automatic request.
    void joinBurstLeavesRepliesFirst()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        constexpr int Channels = 200, Nicks = 100;
        QByteArray burst;
        for (int c = 0; c < Channels; ++c) {
            const QByteArray channel = "#burst" + QByteArray::number(c);
            burst += ":tester!u@h JOIN :" + channel + "\r\n:fake.server 353 tester = " + channel + " :tester "
                     + namesOf(c, Nicks) + "\r\n:fake.server 366 tester " + channel + " :End of NAMES list\r\n";
        }
        burst += ":asker!u@h PRIVMSG tester :" + Ctcp + "VERSION" + Ctcp + "\r\n";
        fake.send(burst);
        QVERIFY(fake.waitForReceived("NOTICE asker :" + Ctcp + "VERSION", 60000));
        const QByteArray beforeReply = fake.received().left(fake.received().indexOf("NOTICE asker"));
        // Only what left while the burst was still arriving can be ahead of the reply: at most
        // one flood-control burst of requests for joins whose list had not arrived yet.
        QVERIFY2(linesStartingWith(beforeReply, "NAMES ") <= 5, beforeReply.right(400).constData());
        QVERIFY(answersPing(fake, "after-burst"));
        QCOMPARE(fixture.client().chanWins()->size(), Channels);
        QCOMPARE(fixture.channel(QStringLiteral("#burst199"))->nicklist()->count(), Nicks + 1);
        QVERIFY(fixture.client().irc()->automaticWaiting() <= IrcEngine::MaxAutomaticRequests);
    }

    // Thousands of private senders: a few windows at once, the rest shown in the console,
    // marked, with one note; the client keeps answering.
    void privateSendersOpenFewWindows_data()
    {
        QTest::addColumn<int>("senders");
        QTest::newRow("2,000 senders") << 2000;
        QTest::newRow("5,000 senders") << 5000;
    }

    void privateSendersOpenFewWindows()
    {
        QFETCH(int, senders);
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        QElapsedTimer clock;
        clock.start();
        QByteArray flood;
        for (int i = 0; i < senders; ++i)
            flood += ":sender" + QByteArray::number(i) + "!u@h PRIVMSG tester :hello number " + QByteArray::number(i) + "\r\n";
        fake.send(flood);
        QVERIFY(answersPing(fake, "after-senders"));
        QVERIFY(E2eFixture::waitForText(fixture.consoleText(),
                                        QStringLiteral("(private) <sender%1>   hello number %1").arg(senders - 1), 30000));
        const int allowed = ClientManager::NewPrivateWindowBurst
                            + int(clock.elapsed() / ClientManager::NewPrivateWindowRefillMs) + 1;
        const int windows = fixture.client().messWins()->size();
        QVERIFY2(windows >= ClientManager::NewPrivateWindowBurst && windows <= allowed,
                 qPrintable(QStringLiteral("%1 windows, %2 allowed").arg(windows).arg(allowed)));
        QCOMPARE(fixture.frame().findChildren<QueryWindow *>().size(), windows);
        const QString console = fixture.consoleText()->allText();
        QCOMPARE(console.count(QStringLiteral("Too many new private senders")), 1);
        QCOMPARE(console.count(QStringLiteral("(private) <sender")), senders - windows);
        QVERIFY(fixture.message(QStringLiteral("SENDER0"))->outputView()->allText().contains(QStringLiteral("<sender0>   hello number 0")));
    }

    // The server claims we joined 5,000 channels and sends no names: windows open up to their
    // bound, the requests for names stay within theirs, and past each one console line says so.
    void selfJoinToManyChannelsKeepsTheQueueBounded()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        constexpr int Channels = 5000;
        QByteArray joins;
        for (int c = 0; c < Channels; ++c)
            joins += ":tester!u@h JOIN :#many" + QByteArray::number(c) + "\r\n";
        QElapsedTimer clock;
        clock.start();
        fake.send(joins);
        QVERIFY(answersPing(fake, "after-joins", 120000));
        QCOMPARE(fixture.client().chanWins()->size(), ClientManager::MaxChannelWindows);
        QCOMPARE(fixture.frame().findChildren<ChannelWindow *>().size(), ClientManager::MaxChannelWindows);
        QCOMPARE(fixture.consoleText()->allText().count(QStringLiteral("further channels without a window")), 1);
        IrcEngine *session = fixture.client().irc();
        QVERIFY(session->automaticWaiting() <= IrcEngine::MaxAutomaticRequests);
        // What left: one flood-control burst, then one a second, plus those still waiting.
        const int sent = linesStartingWith(fake.received(), "NAMES #many");
        QVERIFY2(sent <= 5 + int(clock.elapsed() / 1000) + 1, qPrintable(QString::number(sent)));
        QCOMPARE(fixture.consoleText()->allText().count(QStringLiteral("Too many automatic requests are waiting")), 1);
        fake.send(":peer!u@h PRIVMSG tester :" + Ctcp + "VERSION" + Ctcp + "\r\n");
        QVERIFY(fake.waitForReceived("NOTICE peer :" + Ctcp + "VERSION", 10000));
    }

    // Every nick is in use while registering: a few tries, then the user is asked to choose.
    void nickInUseForEveryNick()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake, false));
        int answered = 0;
        for (int round = 0; round < 10; ++round) {
            const int nicks = linesStartingWith(fake.received(), "NICK ");
            for (; answered < nicks; ++answered)
                fake.send(":fake.server 433 * x :Nickname is already in use\r\n");
            // The client's next nick, if it tries one more.
            QTest::qWaitFor([&] { return linesStartingWith(fake.received(), "NICK ") > answered; }, 200);
        }
        QByteArray storm;
        for (int i = 0; i < 2000; ++i)
            storm += ":fake.server 433 * x :Nickname is already in use\r\n";
        fake.send(storm);
        QVERIFY(answersPing(fake, "after-433"));
        QCOMPARE(linesStartingWith(fake.received(), "NICK "), 1 + ClientManager::MaxNickRetries);
        QCOMPARE(fixture.client().irc()->linesWaiting() + fixture.client().irc()->automaticWaiting(), 0);
        QCOMPARE(fixture.consoleText()->allText().count(QStringLiteral("No free nick found: choose one with /nick")), 1);
    }

    // Joined and kicked 300 times: no window is kept, hidden or not, and the last join works.
    void joinKickLoopHoldsNoWindows()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        QByteArray loop;
        for (int i = 0; i < 300; ++i)
            loop += ":tester!u@h JOIN :#loop\r\n:fake.server 353 tester = #loop :tester @op\r\n"
                    ":op!o@h KICK #loop tester :again\r\n";
        fake.send(loop);
        QVERIFY(answersPing(fake, "after-loop"));
        QVERIFY(QTest::qWaitFor([&] { return fixture.frame().findChildren<ChannelWindow *>().isEmpty(); }, 10000));
        QCOMPARE(fixture.client().chanWins()->size(), 0);
        QCOMPARE(fixture.frame().tabs()->count(), 1);
        QCOMPARE(linesStartingWith(fake.received(), "PART"), 0);
        fake.send(":tester!u@h JOIN :#loop\r\n:peer!u@h PRIVMSG #loop :still here\r\n");
        QVERIFY(QTest::qWaitFor([&] { return fixture.channel(QStringLiteral("#loop")) != nullptr; }));
        QVERIFY(E2eFixture::waitForText(fixture.channel(QStringLiteral("#loop"))->chanrtb(), QStringLiteral("<peer>   still here")));
        QCOMPARE(fixture.frame().findChildren<ChannelWindow *>().size(), 1);
    }

    // Joins with no channel name, or none a channel can have, open nothing.
    void joinWithoutAChannelNameOpensNothing()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        fake.send(":tester!u@h JOIN :\r\n:tester!u@h JOIN\r\n:tester!u@h JOIN :#\r\n:tester!u@h JOIN :no-prefix\r\n"
                  ":tester!u@h JOIN :#two words\r\n:tester!u@h JOIN :#bell\x07\r\n");
        QVERIFY(answersPing(fake, "after-empty-joins"));
        QCOMPARE(fixture.client().chanWins()->size(), 0);
        QCOMPARE(fixture.frame().findChildren<ChannelWindow *>().size(), 0);
        QCOMPARE(fixture.frame().tabs()->count(), 1);
        QCOMPARE(linesStartingWith(fake.received(), "NAMES"), 0);
    }

    // A server that keeps the link open after the user's QUIT: the lingering socket is freed
    // after a short while, not left to the end of the program.
    void socketLingeringAfterDisconnectIsFreed()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        const auto sockets = [] { return qApp->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly).size(); };
        const qsizetype before = sockets();
        fixture.client().DisconnectFromIrc();
        QVERIFY(fake.waitForReceived("QUIT"));
        QVERIFY(fake.hasClient());
        QCOMPARE(sockets(), before + 1);   // held until the server closes or the linger ends
        QVERIFY(QTest::qWaitFor([&] { return sockets() == before; }, 10000));
    }
};

QTEST_MAIN(TestHostileLoad)
#include "tst_hostile_load.moc"
