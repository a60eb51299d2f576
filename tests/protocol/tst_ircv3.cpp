// The later IRCv3 extensions against a scripted server: MONITOR, batches, message tags and
// the capabilities that change what events carry.
#include "protocol/IrcEngine.h"
#include "tests/protocol/ScriptedSession.h"

#include <QTest>

class TestIrcV3 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void monitorOffered_data()
    {
        QTest::addColumn<QByteArray>("features");
        QTest::addColumn<int>("limit");
        QTest::newRow("with a limit") << QByteArray("MONITOR=3 NICKLEN=30") << 3;
        QTest::newRow("without a limit") << QByteArray("MONITOR") << 0;
        QTest::newRow("not offered") << QByteArray("NICKLEN=30") << -1;
    }
    void monitorOffered()
    {
        QFETCH(QByteArray, features);
        QFETCH(int, limit);
        ScriptedSession s;
        QVERIFY(s.registered({}, features));
        QCOMPARE(s.engine->supportsMonitor(), limit >= 0);
        QCOMPARE(s.engine->monitorLimit(), limit);
    }

    // As many as the limit lets in, the rest reported; nicks already on the list are not sent
    // again; the list starts empty on a new connection.
    void monitorAddRespectsTheLimit()
    {
        ScriptedSession s;
        QVERIFY(s.registered({}, "MONITOR=3"));
        auto change = s.engine->monitorAdd({QStringLiteral("alice"), QStringLiteral("Bob"), QStringLiteral("ALICE")});
        QCOMPARE(change.done, (QStringList{"alice", "Bob"}));
        QVERIFY(change.overflow.isEmpty());
        QVERIFY(s.waitForLine("MONITOR + alice,Bob"));
        change = s.engine->monitorAdd({QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave"),
                                       QStringLiteral("erin")});
        QCOMPARE(change.done, QStringList{"carol"});
        QCOMPARE(change.overflow, (QStringList{"dave", "erin"}));
        QVERIFY(s.waitForLine("MONITOR + carol"));
        change = s.engine->monitorRemove({QStringLiteral("BOB"), QStringLiteral("zed")});
        QCOMPARE(change.done, QStringList{"BOB"});
        QVERIFY(s.waitForLine("MONITOR - BOB"));
        QCOMPARE(s.engine->monitorAdd({QStringLiteral("dave")}).done, QStringList{"dave"});
        s.engine->monitorClear();
        QVERIFY(s.waitForLine("MONITOR C"));
        QVERIFY(s.engine->monitoredNicks().isEmpty());
    }

    void longListsSplitIntoLines()
    {
        ScriptedSession s;
        QVERIFY(s.registered({}, "MONITOR"));
        QStringList nicks;
        for (int i = 0; i < 100; ++i)
            nicks.append(QStringLiteral("nick%1").arg(i, 3, 10, QLatin1Char('0')));
        QCOMPARE(s.engine->monitorAdd(nicks).done.size(), 100);
        QStringList sent;
        int longest = 0;
        QVERIFY(QTest::qWaitFor([&] {
            sent.clear();
            for (const QByteArray &line : s.lines()) {
                if (line.startsWith("MONITOR + ")) {
                    sent += QString::fromUtf8(line.mid(10)).split(QLatin1Char(','));
                    longest = qMax(longest, int(line.size()));
                }
            }
            return sent.size() >= 100;
        }));
        QVERIFY(longest <= 420);
        QCOMPARE(sent, nicks);
    }

    void monitorReplies()
    {
        ScriptedSession s;
        QVERIFY(s.registered({}, "MONITOR=2"));
        s.engine->monitorAdd({QStringLiteral("alice"), QStringLiteral("bob")});
        s.send(":srv 730 me :alice!a@alice.host,bob!b@bob.host");
        QCOMPARE(s.log.waitFor(QStringLiteral("onMonitorOnline|")), QStringLiteral("onMonitorOnline|alice|bob"));
        QCOMPARE(s.engine->userHostOf(QStringLiteral("bob")), QStringLiteral("b@bob.host"));
        s.send(":srv 731 me :alice");
        QCOMPARE(s.log.waitFor(QStringLiteral("onMonitorOffline|")), QStringLiteral("onMonitorOffline|alice"));
        s.send(":srv 734 me 1 bob :Monitor list is full.");
        QCOMPARE(s.log.waitFor(QStringLiteral("onMonitorListFull|")), QStringLiteral("onMonitorListFull|1|bob"));
        QCOMPARE(s.engine->monitoredNicks(), QStringList{"alice"});
        QCOMPARE(s.engine->monitorLimit(), 1);
        QVERIFY(!s.log.contains(QStringLiteral("onServerMessage|:alice")));
        // Empty and short replies raise nothing.
        const qsizetype before = s.log.events.size();
        s.send(":srv 730 me :,,,");
        s.send(":srv 734 me");
        s.send(":srv 731");
        s.send(":srv 731 me :bob");
        QCOMPARE(s.log.waitFor(QStringLiteral("onMonitor")), QStringLiteral("onMonitorOffline|bob"));
        QCOMPARE(s.log.events.size(), before + 1);
    }
};

QTEST_GUILESS_MAIN(TestIrcV3)
#include "tst_ircv3.moc"
