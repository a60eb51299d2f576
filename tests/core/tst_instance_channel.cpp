// A later start hands its irc:// addresses to the running client over a local socket.
#include "core/InstanceChannel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Sets InstanceChannel objects against each other in one process: one calls listen() with a
// callback, another hands addresses over and learns whether a listener took them. The folder
// decides who meets whom, so the channel tests use fresh temporary folders. IrcAddressArguments(),
// which picks addresses from a command line, is checked on its own.
class TestInstanceChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addressesReachTheRunningClient()
    {
        QTemporaryDir home;
        InstanceChannel running(home.path());
        QStringList received;
        QVERIFY(running.listen([&](const QString &address) { received.append(address); }));
        InstanceChannel later(home.path());
        QVERIFY(later.handOver({"irc://a.example/#one", "ircs://b.example:6697"}));
        // The callback may not have run yet when handOver() returns; qWaitFor() keeps the event
        // loop going until both addresses are in.
        QVERIFY(QTest::qWaitFor([&] { return received.size() == 2; }));
        QCOMPARE(received, (QStringList{"irc://a.example/#one", "ircs://b.example:6697"}));
    }

    void nobodyRunning()
    {
        QTemporaryDir home;
        QVERIFY(!InstanceChannel(home.path()).handOver({"irc://a.example"}));
    }

    // Clients with different program folders (TARVEX_HOME) never meet.
    void namesFollowTheProgramFolder()
    {
        QTemporaryDir one, two;
        QCOMPARE(InstanceChannel::socketName(one.path()), InstanceChannel::socketName(one.path() + "/"));
        QVERIFY(InstanceChannel::socketName(one.path()) != InstanceChannel::socketName(two.path()));
        InstanceChannel running(one.path());
        QVERIFY(running.listen([](const QString &) {}));
        QVERIFY(!InstanceChannel(two.path()).handOver({"irc://a.example"}));
    }

    // A client that crashed leaves its socket file behind: the next one takes the name over.
    void leftoverSocketIsReplaced()
    {
        QTemporaryDir home;
        const QString name = InstanceChannel::socketName(home.path());
        // The socket name is used as a file path here, so an empty ordinary file can occupy it.
        QFile leftover(name);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        InstanceChannel running(home.path());
        QStringList received;
        QVERIFY2(running.listen([&](const QString &address) { received.append(address); }),
                 qPrintable(running.errorString()));
        QVERIFY(InstanceChannel(home.path()).handOver({"irc://c.example"}));
        QVERIFY(QTest::qWaitFor([&] { return received == QStringList{"irc://c.example"}; }));
    }

    void onlyIrcAddressesAreArguments()
    {
        // The scheme matches in either case and keeps its spelling; "irc:/d" lacks the second
        // slash.
        QCOMPARE(IrcAddressArguments({"tarvex2", "--verbose", "irc://a", "IRCS://b", "http://c", "irc:/d"}),
                 (QStringList{"irc://a", "IRCS://b"}));
        // The first entry is the program's own name and is passed over even when it looks like an
        // address.
        QVERIFY(IrcAddressArguments({"irc://program-name-only"}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instance_channel.moc"
