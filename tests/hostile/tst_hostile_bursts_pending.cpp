// Bursts from a hostile server whose bound the client does not keep yet. Built, not run by the
// suite until it does.
#include "HostileClient.h"

#include "core/WindowRegistry.h"
#include "windows/QueryWindow.h"

#include <QTest>

using Hostile::answersPing;
using Hostile::connectClient;
using Hostile::MemoryWatch;

class TestHostileBurstsPending : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // 130 MB of private messages from one sender, written as fast as the connection takes them:
    // past a rate the sender's further lines are folded, so the burst costs little memory.
    void privateFloodFromOneSender()
    {
        E2eFixture fixture;
        FakeIrcServer fake;
        QVERIFY(connectClient(fixture, fake));
        const QByteArray line = ":flooder!u@h PRIVMSG tester :" + QByteArray(400, 'x') + "\r\n";
        const QByteArray chunk = line.repeated(1024 * 1024 / line.size());
        constexpr qint64 Total = 130 * 1024 * 1024;
        MemoryWatch memory;
        memory.start();
        for (qint64 sent = 0; sent < Total;) {
            if (fake.bytesToWrite() > 2 * chunk.size()) {
                QTest::qWait(1);
                continue;
            }
            fake.send(chunk);
            sent += chunk.size();
        }
        QVERIFY(answersPing(fake, "after-private-flood", 300000));
        qInfo("peak memory %.1f MB above the start; %d private windows", memory.peakGrowthMb(),
              int(fixture.client().messWins()->size()));
        QCOMPARE(fixture.client().messWins()->size(), 1);
        QVERIFY2(!MemoryWatch::Meaningful || memory.peakGrowthMb() <= 20.0,
                 qPrintable(QStringLiteral("peak %1 MB above the start").arg(memory.peakGrowthMb(), 0, 'f', 1)));
    }
};

QTEST_MAIN(TestHostileBurstsPending)
#include "tst_hostile_bursts_pending.moc"
