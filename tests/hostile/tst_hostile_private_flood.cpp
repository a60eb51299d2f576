// A private flood from one sender: past its rate the lines are folded, so memory stays bounded.
#include "HostileClient.h"

#include "core/WindowRegistry.h"
#include "windows/QueryWindow.h"
#include "windows/RichTextView.h"

#include <QTest>

using Hostile::answersPing;
using Hostile::connectClient;
using Hostile::MemoryWatch;

class TestHostilePrivateFlood : public QObject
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
        // When the sender's interval ends, one line says how many were folded.
        auto *window = qobject_cast<QueryWindow *>(fixture.client().messWins()->at(0)->windowObject());
        QTRY_VERIFY_WITH_TIMEOUT(window->outputView()->allText().contains(QStringLiteral("more lines from flooder")),
                                 15000);
        QVERIFY2(!MemoryWatch::Meaningful || memory.peakGrowthMb() <= 20.0,
                 qPrintable(QStringLiteral("peak %1 MB above the start").arg(memory.peakGrowthMb(), 0, 'f', 1)));
    }
};

QTEST_MAIN(TestHostilePrivateFlood)
#include "tst_hostile_private_flood.moc"
