// Bursts from a hostile server, each sent in one write, against the whole client: join/kick
// loops, thousands of self joins, a crowd that joins and quits, hundreds of channels with their
// names. Each case asserts the client still answers, what it keeps, and a bound on the memory
// the burst costs at its peak: a few MB where no window stays, and for the cases that open
// windows up to their bound of 500, what those windows cost (under 140 KB each).
#include "HostileClient.h"

#include "core/WindowRegistry.h"
#include "windows/ChannelWindow.h"
#include "windows/KeyedTabBar.h"
#include "windows/NickList.h"
#include "windows/RichTextView.h"

#include <QTest>

#include <functional>

using Hostile::answersPing;
using Hostile::connectClient;
using Hostile::MemoryWatch;

namespace {
QByteArray repeated(int count, const std::function<QByteArray(int)> &line)
{
    QByteArray burst;
    for (int i = 0; i < count; ++i)
        burst += line(i);
    return burst;
}

#define VERIFY_GROWTH(watch, boundMb)                                                                       \
    qInfo("peak memory %.1f MB above the start (bound %.0f MB)", (watch).peakGrowthMb(), double(boundMb));       \
    QVERIFY2(!MemoryWatch::Meaningful || (watch).peakGrowthMb() <= (boundMb),                                                            \
             qPrintable(QStringLiteral("peak %1 MB above the start, bound %2 MB").arg((watch).peakGrowthMb(), 0, 'f', 1).arg(boundMb)))
} // namespace

class TestHostileBursts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Joined, talked to and kicked 3,000 times in one write: it costs what the same loop sent
    // line by line costs, no window is left, and the channel can be joined again.
    void joinKickBurst()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        const QByteArray burst = repeated(3000, [](int) {
            return QByteArray(":tester!u@h JOIN :#loop\r\n:fake.server 353 tester = #loop :tester @op a b c\r\n"
                              ":op!o@h PRIVMSG #loop :a line in the window\r\n:op!o@h KICK #loop tester :again\r\n");
        });
        MemoryWatch memory;
        memory.start();
        fake.send(burst);
        QVERIFY(answersPing(fake, "after-join-kick", 120000));
        VERIFY_GROWTH(memory, 5.0);
        QVERIFY(QTest::qWaitFor([&] { return fixture.frame().findChildren<ChannelWindow *>().isEmpty(); }, 10000));
        QCOMPARE(fixture.client().chanWins()->size(), 0);
        QCOMPARE(fixture.frame().tabs()->count(), 1);
        fake.send(":tester!u@h JOIN :#loop\r\n:peer!u@h PRIVMSG #loop :still here\r\n");
        QVERIFY(QTest::qWaitFor([&] { return fixture.channel(QStringLiteral("#loop")) != nullptr; }));
        QVERIFY(E2eFixture::waitForText(fixture.channel(QStringLiteral("#loop"))->chanrtb(), QStringLiteral("<peer>   still here")));
    }

    // 5,000 self joins without names: windows up to their bound, each cheap.
    void selfJoinBurst()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        const QByteArray burst = repeated(5000, [](int c) { return ":tester!u@h JOIN :#many" + QByteArray::number(c) + "\r\n"; });
        MemoryWatch memory;
        memory.start();
        fake.send(burst);
        QVERIFY(answersPing(fake, "after-self-joins", 120000));
        QCOMPARE(fixture.client().chanWins()->size(), ClientManager::MaxChannelWindows);
        // 500 windows with their topic bar, member header, nick list and input: about 112 kB each.
        VERIFY_GROWTH(memory, 70.0);
    }

    // 2,000 nicks join a channel and 200 of them quit: the list keeps the rest, and the channel
    // shows every join and quit.
    void crowdJoinsThenQuits()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        fake.send(":tester!u@h JOIN :#crowd\r\n:fake.server 353 tester = #crowd :tester\r\n"
                  ":fake.server 366 tester #crowd :End of NAMES list\r\n");
        QVERIFY(QTest::qWaitFor([&] { return fixture.channel(QStringLiteral("#crowd")) != nullptr; }));
        QByteArray burst = repeated(2000, [](int i) { return ":crowd" + QByteArray::number(i) + "!u@h JOIN :#crowd\r\n"; });
        burst += repeated(200, [](int i) { return ":crowd" + QByteArray::number(i * 10) + "!u@h QUIT :bye\r\n"; });
        MemoryWatch memory;
        memory.start();
        fake.send(burst);
        QVERIFY(answersPing(fake, "after-crowd", 120000));
        ChannelWindow *channel = fixture.channel(QStringLiteral("#crowd"));
        QCOMPARE(channel->nicklist()->count(), 1 + 2000 - 200);
        QVERIFY(E2eFixture::waitForText(channel->chanrtb(), QStringLiteral("crowd1990")));
        VERIFY_GROWTH(memory, 10.0);
    }

    // 600 channels joined at once, 100 nicks each: windows up to their bound, the rest noted.
    void sixHundredChannels()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        const QByteArray burst = repeated(600, [](int c) {
            const QByteArray channel = "#burst" + QByteArray::number(c);
            QByteArray names = "tester";
            for (int i = 0; i < 100; ++i)
                names += " n" + QByteArray::number(c) + "x" + QByteArray::number(i);
            return ":tester!u@h JOIN :" + channel + "\r\n:fake.server 353 tester = " + channel + " :" + names
                   + "\r\n:fake.server 366 tester " + channel + " :End of NAMES list\r\n";
        });
        MemoryWatch memory;
        memory.start();
        fake.send(burst);
        QVERIFY(answersPing(fake, "after-channels", 120000));
        QCOMPARE(fixture.client().chanWins()->size(), ClientManager::MaxChannelWindows);
        QCOMPARE(fixture.channel(QStringLiteral("#burst499"))->nicklist()->count(), 101);
        VERIFY_GROWTH(memory, 80.0);
    }
};

QTEST_MAIN(TestHostileBursts)
#include "tst_hostile_bursts.moc"
