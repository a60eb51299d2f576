// History on joining: the last lines of a channel or private conversation fetched where the
// server keeps them, shown with their server time and each once; a bouncer's playback after a
// reconnect starting at the newest line seen.
#include "Ircv3Session.h"

#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QByteArray HistoryCaps = "draft/chathistory batch message-tags server-time";

QStringList Settings(int historyLines = 50)
{
    return {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=0", IdentPortSetting(), "DISPLAY/THEME=classic",
            QStringLiteral("CLIENT/HISTORYLINES=%1").arg(historyLines)};
}

qint64 Msecs(const char *isoTime)
{
    return QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODateWithMs).toMSecsSinceEpoch();
}
} // namespace

class TestHistoryOnJoin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A live line that came while the history was on its way is in the batch too: shown once,
    // whether the two copies share an msgid or only their time, sender and text.
    void joiningShowsTheLastLinesOnce_data()
    {
        QTest::addColumn<QByteArray>("liveTags");
        QTest::addColumn<QByteArray>("historyTags");
        QTest::newRow("same msgid") << QByteArray("msgid=m3;time=2026-12-25T10:00:03.000Z")
                                    << QByteArray("msgid=m3;time=2026-12-25T10:00:03.000Z");
        QTest::newRow("same time, sender and text") << QByteArray("time=2026-12-25T10:00:03.000Z")
                                                    << QByteArray("msgid=m3;time=2026-12-25T10:00:03.000Z");
    }
    void joiningShowsTheLastLinesOnce()
    {
        QFETCH(QByteArray, liveTags);
        QFETCH(QByteArray, historyTags);
        QTemporaryDir folder;
        ClientFixture f(folder.path(), Settings(50));
        FakeIrcServer server;
        QVERIFY(RegisterWithCapabilities(f, server, HistoryCaps, "CHATHISTORY=100").contains("draft/chathistory"));
        server.sendLine(":tarvex!tv@localhost JOIN #c");
        QCOMPARE(server.waitFor(QRegularExpression("^CHATHISTORY ")), QString("CHATHISTORY LATEST #c * 50"));
        FakeChannel *channel = f.channel("#c");
        QVERIFY(channel);
        server.sendLine("@" + liveTags + " :carol!c@h PRIVMSG #c :third");
        server.sendLine("BATCH +h1 chathistory #c");
        server.sendLine("@batch=h1;msgid=m1;time=2026-12-25T10:00:01.000Z :alice!a@h PRIVMSG #c :first");
        server.sendLine("@batch=h1;msgid=m2;time=2026-12-25T10:00:02.000Z :bob!b@h PRIVMSG #c :\x01" "ACTION waves\x01");
        server.sendLine("@batch=h1;" + historyTags + " :carol!c@h PRIVMSG #c :third");
        server.sendLine("BATCH -h1");
        server.sendLine(":dave!d@h PRIVMSG #c :live after");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.lines.join('\n').contains("live after"); }));
        const QStringList said = channel->out.lines.filter(QRegularExpression("first|waves|third"));
        QCOMPARE(said, QStringList({"<carol>   third", "<alice>   first", "*bob waves"}));
        const int first = int(channel->out.lines.indexOf("<alice>   first"));
        QCOMPARE(channel->out.styles.at(first).time, Msecs("2026-12-25T10:00:01.000Z"));
        QCOMPARE(channel->out.styles.at(first + 1).time, Msecs("2026-12-25T10:00:02.000Z"));
    }

    void aPrivateWindowFetchesItsConversation()
    {
        QTemporaryDir folder;
        ClientFixture f(folder.path(), Settings(20));
        FakeIrcServer server;
        RegisterWithCapabilities(f, server, HistoryCaps);
        f.client->ProcessUserCommands(&f.console(), "/query bob", QString());
        QCOMPARE(server.waitFor(QRegularExpression("^CHATHISTORY ")), QString("CHATHISTORY LATEST bob * 20"));
        server.sendLine("BATCH +p chathistory bob");
        server.sendLine("@batch=p;msgid=x1;time=2026-12-25T09:00:00.000Z :bob!b@h PRIVMSG tarvex :are you there?");
        server.sendLine("@batch=p;msgid=x2;time=2026-12-25T09:01:00.000Z :tarvex!t@h PRIVMSG bob :yes");
        server.sendLine("BATCH -p");
        FakeMessage *bob = f.message("bob");
        QVERIFY(bob);
        QVERIFY(QTest::qWaitFor([&] { return bob->out.lines.contains("[[tarvex]]   yes"); }));
        QVERIFY(bob->out.lines.contains("<bob>   are you there?"));
    }

    // HISTORYLINES=0: the client neither asks for the capability nor for any history.
    void noHistoryWhenSwitchedOff()
    {
        QTemporaryDir folder;
        ClientFixture f(folder.path(), Settings(0));
        FakeIrcServer server;
        QVERIFY(!RegisterWithCapabilities(f, server, HistoryCaps).contains("chathistory"));
        const QStringList sent = f.sentBy(server, [&] {
            server.sendLine(":tarvex!tv@localhost JOIN #c");
            QVERIFY(QTest::qWaitFor([&] { return f.channel("#c") != nullptr; }));
        });
        QVERIFY(sent.filter(QRegularExpression("^CHATHISTORY")).isEmpty());
    }

    // ZNC's playback: everything on the first connection, then what came after the newest line.
    void bouncerPlaybackStartsAfterTheNewestLineSeen()
    {
        QTemporaryDir folder;
        ClientFixture f(folder.path(), {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=1", IdentPortSetting(), "DISPLAY/THEME=classic"});
        f.client->setReconnectInterval(50);
        FakeIrcServer server;
        QVERIFY(RegisterWithCapabilities(f, server, "znc.in/playback server-time batch").contains("znc.in/playback"));
        QCOMPARE(server.waitFor(QRegularExpression("^PRIVMSG \\*playback ")), QString("PRIVMSG *playback :play * 0"));
        server.sendLine(":tarvex!tv@localhost JOIN #c");
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#c") != nullptr; }));
        server.sendLine("@time=2026-12-25T10:00:05.000Z :alice!a@h PRIVMSG #c :before the break");
        server.sendLine("@time=2026-12-25T10:00:07.000Z :alice!a@h PRIVMSG #c :last one");
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#c")->out.lines.contains("<alice>   last one"); }));
        server.closeClient();
        QVERIFY(QTest::qWaitFor([&] { return server.connections() == 2; }, 10000));
        RegisterAgain(f, server);
        const QString play = server.waitFor(QRegularExpression("^PRIVMSG \\*playback "));
        QCOMPARE(play, QStringLiteral("PRIVMSG *playback :play * %1").arg(Msecs("2026-12-25T10:00:07.000Z") / 1000));
        // The bouncer replays from that second on: the line seen already shows no second time.
        server.sendLine("@time=2026-12-25T10:00:07.000Z :alice!a@h PRIVMSG #c :last one");
        server.sendLine("@time=2026-12-25T10:00:09.000Z :alice!a@h PRIVMSG #c :while away");
        FakeChannel *channel = f.channel("#c");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.lines.contains("<alice>   while away"); }));
        QCOMPARE(channel->out.lines.count("<alice>   last one"), 1);
    }

private:
    static void RegisterAgain(ClientFixture &f, FakeIrcServer &server)
    {
        server.waitFor(QRegularExpression("^USER "));
        server.sendLine(":srv CAP * LS :znc.in/playback server-time batch");
        const QString request = server.waitFor(QRegularExpression("^CAP REQ"));
        server.sendLine(":srv CAP tarvex ACK :" + request.mid(9).toUtf8());
        server.sendLine(":srv 001 tarvex :Welcome");
        server.sendLine(":srv 376 tarvex :End of MOTD");
        QVERIFY(QTest::qWaitFor([&] { return f.client->irc() && f.client->irc()->isRegistered(); }));
    }
};

QTEST_MAIN(TestHistoryOnJoin)
#include "tst_history_on_join.moc"
