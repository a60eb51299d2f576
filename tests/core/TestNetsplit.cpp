// Netsplit and netjoin batches: the members go and come back in one line per channel, and the
// nick lists follow.
#include "core/WindowRegistry.h"
#include "FakeWindows.h"
#include "LineServer.h"

#include <QTemporaryDir>
#include <QTest>

class TestNetsplit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitAndJoinFoldIntoOneLinePerChannel()
    {
        QTemporaryDir folder;
        ClientFixture f(folder.path(), {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=0", IdentPortSetting()});
        LineServer server;
        QVERIFY(f.connectTo(server));
        for (const char *name : {"#one", "#two"}) {
            FakeChannel *channel = f.join(name);
            QVERIFY(channel);
            f.client->handleNamesList(name, "alice bob carol");
        }
        server.send("BATCH +s1 netsplit irc.a.test irc.b.test");
        for (const char *nick : {"alice", "bob"})
            server.send("@batch=s1 :" + QByteArray(nick) + "!u@h QUIT :irc.a.test irc.b.test");
        server.send("BATCH -s1");
        FakeChannel *one = f.channel("#one");
        QVERIFY(QTest::qWaitFor([&] { return !one->nicks.has("alice"); }));
        QVERIFY(!one->nicks.has("bob"));
        QVERIFY(one->nicks.has("carol"));
        QCOMPARE(one->out.lines.filter("Netsplit").size(), 1);
        QCOMPARE(one->out.last(), QString::fromUtf8("*** Netsplit: irc.a.test \u2194 irc.b.test, 2 quits: alice, bob"));
        QVERIFY(f.channel("#two")->out.last().contains("2 quits"));

        server.send("BATCH +j1 netjoin irc.a.test irc.b.test");
        server.send("@batch=j1 :alice!u@h JOIN #one");
        server.send("BATCH -j1");
        QVERIFY(QTest::qWaitFor([&] { return one->nicks.has("alice"); }));
        QCOMPARE(one->out.last(), QString::fromUtf8("*** Netsplit over: irc.a.test \u2194 irc.b.test, 1 back: alice"));
        QVERIFY(!f.channel("#two")->nicks.has("alice"));
    }
};

QTEST_MAIN(TestNetsplit)
#include "TestNetsplit.moc"
