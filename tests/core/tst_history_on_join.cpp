// History on joining: the last lines of a channel or private conversation fetched where the
// server keeps them, shown with their server time and each once; a bouncer's playback after a
// reconnect starting at the newest line seen.
#include "Ircv3Session.h"

#include "core/Ircv3Events.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The capabilities the server offers. Tests that need other ones name their own.
const QByteArray HistoryCaps = "draft/chathistory batch message-tags server-time";

// The number of lines ends up in the request: 50 here becomes "CHATHISTORY LATEST #c * 50" when a
// channel is joined.
QStringList Settings(int historyLines = 50, const QString &theme = QStringLiteral("classic"))
{
    return {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=0", IdentPortSetting(), "DISPLAY/THEME=" + theme,
            QStringLiteral("CLIENT/HISTORYLINES=%1").arg(historyLines)};
}

// Turns a server time into milliseconds since 1970, the unit in which a line's style keeps its
// time. The Z at the end makes it UTC, so the result does not depend on the local zone.
qint64 Msecs(const char *isoTime)
{
    return QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODateWithMs).toMSecsSinceEpoch();
}
} // namespace

// The tests play the server: they wait for the client's request, send live lines while it is open,
// then answer with a batch, a refusal or nothing. What they check is the order of the lines in the
// window, how often each appears and which time it carries.
class TestHistoryOnJoin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Live lines that come while the history is on its way wait for it and then follow it in
    // order. One of them is in the batch too: shown once, whether the two copies share an msgid
    // or only their time, sender and text.
    void joiningShowsTheLastLinesFirstAndOnce_data()
    {
        QTest::addColumn<QByteArray>("liveTags");
        QTest::addColumn<QByteArray>("historyTags");
        QTest::newRow("same msgid") << QByteArray("msgid=m3;time=2026-12-25T10:00:03.000Z")
                                    << QByteArray("msgid=m3;time=2026-12-25T10:00:03.000Z");
        // The live copy has no msgid, so the two can be matched only by time, sender and text.
        QTest::newRow("same time, sender and text") << QByteArray("time=2026-12-25T10:00:03.000Z")
                                                    << QByteArray("msgid=m3;time=2026-12-25T10:00:03.000Z");
    }
    void joiningShowsTheLastLinesFirstAndOnce()
    {
        QFETCH(QByteArray, liveTags);
        QFETCH(QByteArray, historyTags);
        RegisteredClient f(Settings(50), HistoryCaps, "CHATHISTORY=100");
        QVERIFY(f.asked.contains("draft/chathistory"));
        f.server.sendLine(":tarvex!tv@localhost JOIN #c");
        f.server.sendLine(":srv 332 tarvex #c :the topic");
        // Waiting for the request makes sure that the client is expecting history before the live
        // lines are sent.
        QCOMPARE(f.server.waitFor(QRegularExpression("^CHATHISTORY ")), QString("CHATHISTORY LATEST #c * 50"));
        FakeChannel *channel = f.channel("#c");
        QVERIFY(channel);
        f.server.sendLine("@" + liveTags + " :carol!c@h PRIVMSG #c :third");
        f.server.sendLine(":erin!e@h JOIN #c");
        f.server.sendLine("@time=2026-12-25T10:00:04.000Z :erin!e@h PRIVMSG #c :meanwhile");
        // The nick list must change at once although the line about erin's join is held back. Her
        // name there also proves that the JOIN has been handled.
        QVERIFY(QTest::qWaitFor([&] { return channel->nickList()->has("erin"); }));
        // Gives the lines time to show if they were not being held; without the pause the next
        // check could pass too early.
        QTest::qWait(50);
        QVERIFY(channel->out.lines.filter(QRegularExpression("third|meanwhile|erin")).isEmpty());
        f.server.sendLine("BATCH +h1 chathistory #c");
        f.server.sendLine("@batch=h1;msgid=m1;time=2026-12-25T10:00:01.000Z :alice!a@h PRIVMSG #c :first");
        f.server.sendLine("@batch=h1;msgid=m2;time=2026-12-25T10:00:02.000Z :bob!b@h PRIVMSG #c :\x01" "ACTION waves\x01");
        f.server.sendLine("@batch=h1;" + historyTags + " :carol!c@h PRIVMSG #c :third");
        f.server.sendLine("BATCH -h1");
        f.server.sendLine(":dave!d@h PRIVMSG #c :live after");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.lines.join('\n').contains("live after"); }));
        const QStringList said = channel->out.lines.filter(QRegularExpression("topic|first|waves|third|erin|meanwhile|live"));
        // The topic, three lines of history, erin's join, her message and dave's. Carol's "third"
        // came twice, so showing both copies would make it eight.
        QCOMPARE(said.size(), 7);
        QVERIFY(said.at(0).contains("the topic"));   // the join's replies are no live lines
        // History comes first, in the order of the batch, with "third" in its place there and not
        // among the live lines that follow.
        QCOMPARE(said.mid(1, 3), QStringList({"<alice>   first", "*bob  waves", "<carol>   third"}));
        QVERIFY(said.at(4).contains("erin") && said.at(4).contains("just joined"));
        QCOMPARE(said.mid(5), QStringList({"<erin>   meanwhile", "<dave>   live after"}));
        // The position in the list of lines also finds the style, as the two lists run side by
        // side.
        const int first = int(channel->out.lines.indexOf("<alice>   first"));
        QCOMPARE(channel->out.styles.at(first).time, Msecs("2026-12-25T10:00:01.000Z"));
        QCOMPARE(channel->out.styles.at(first + 1).time, Msecs("2026-12-25T10:00:02.000Z"));
        // A held line keeps the time it was said.
        const int meanwhile = int(channel->out.lines.indexOf("<erin>   meanwhile"));
        QCOMPARE(channel->out.styles.at(meanwhile).time, Msecs("2026-12-25T10:00:04.000Z"));
    }

    // When no history comes, what waited for it shows all the same: the server refuses, never
    // answers, or the connection ends.
    void heldLinesShowWithoutHistory_data()
    {
        // An empty answer means that the server stays silent. With "dropped" set it closes the
        // connection instead.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("refused for the channel") << QByteArray(":srv FAIL CHATHISTORY MESSAGE_ERROR LATEST #c :Later")
                                                 << false;
        // This refusal does not say which channel it is about, and #c must still let go of its
        // lines.
        QTest::newRow("refused, no target named") << QByteArray(":srv FAIL CHATHISTORY INVALID_PARAMS :Bad") << false;
        QTest::newRow("no answer") << QByteArray() << false;
        QTest::newRow("disconnected") << QByteArray() << true;
    }
    void heldLinesShowWithoutHistory()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, dropped);
        RegisteredClient f(Settings(50), HistoryCaps);
        f.server.sendLine(":tarvex!tv@localhost JOIN #c");
        f.server.waitFor(QRegularExpression("^CHATHISTORY "));
        FakeChannel *channel = f.channel("#c");
        QVERIFY(channel);
        f.server.sendLine(":carol!c@h PRIVMSG #c :one");
        f.server.sendLine(":carol!c@h PRIVMSG #c :two");
        // Time for both messages to arrive, so the check after it shows that they are held and not
        // merely on their way.
        QTest::qWait(100);
        QVERIFY(!channel->out.lines.contains("<carol>   one"));
        if (!answer.isEmpty())
            f.server.sendLine(answer);
        if (dropped)
            f.server.closeClient();
        QElapsedTimer waited;
        waited.start();
        // The limit lies two seconds beyond the client's own waiting time, so the row without an
        // answer has room to run out.
        QVERIFY(QTest::qWaitFor([&] { return channel->out.lines.contains("<carol>   two"); },
                                Ircv3Events::HistoryWaitMs + 2000));
        if (!answer.isEmpty() || dropped)
            QVERIFY(waited.elapsed() < Ircv3Events::HistoryWaitMs);
        const int one = int(channel->out.lines.indexOf("<carol>   one"));
        QVERIFY(one >= 0);
        // Held lines come out next to each other and in the order they were said.
        QCOMPARE(channel->out.lines.at(one + 1), QString("<carol>   two"));
        // With a regular expression, indexOf() looks for a whole line that matches, hence the ".*"
        // at both ends. The held lines must stand above the notice, and if there is no notice the
        // result is -1 and the check fails.
        if (dropped)
            QVERIFY(one < channel->out.lines.indexOf(QRegularExpression(".*[Dd]isconnected.*")));
    }

    // A window that closes while its lines wait takes them with it; its successor shows its own.
    void aClosedWindowDropsWhatItHeld()
    {
        RegisteredClient f(Settings(50), HistoryCaps);
        f.server.sendLine(":tarvex!tv@localhost JOIN #c");
        f.server.waitFor(QRegularExpression("^CHATHISTORY "));
        f.server.sendLine(":carol!c@h PRIVMSG #c :held");
        QTest::qWait(100);
        QVERIFY(f.channel("#c"));
        f.channel("#c")->closeWindow();
        // The window has to be gone from the registry before the next JOIN, so that #d gets a
        // window of its own.
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#c") == nullptr; }));
        f.server.sendLine(":tarvex!tv@localhost JOIN #d");
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#d") != nullptr; }));
        f.server.sendLine(":dave!d@h PRIVMSG #d :here");
        // The answer for #c arrives after its window has closed and must do no harm. The empty
        // batch for #d then releases what #d held.
        f.server.sendLine("BATCH +h chathistory #c");
        f.server.sendLine("BATCH -h");
        f.server.sendLine("BATCH +i chathistory #d");
        f.server.sendLine("BATCH -i");
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#d")->out.lines.contains("<dave>   here"); }));
        QVERIFY(!f.channel("#d")->out.lines.contains("<carol>   held"));
    }

    // Fetched lines read as live ones do, in either theme.
    void aPrivateWindowFetchesItsConversation_data()
    {
        // Both themes get the same batch, so the rows hold only the expected lines.
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("classic") << "classic"
                                 << QStringList{"<bob>   are you there?", "[[tarvex]]   yes", "*tarvex  waves", "[bob] psst"};
        QTest::newRow("modern") << "modern"
                                << QStringList{"<bob> are you there?", "<tarvex> yes", "* tarvex waves", "-bob- psst"};
    }
    void aPrivateWindowFetchesItsConversation()
    {
        QFETCH(QString, theme);
        QFETCH(QStringList, lines);
        RegisteredClient f(Settings(20, theme), HistoryCaps);
        // Typed in the console. Opening the private window is enough to send the request; bob need
        // not have said anything.
        f.client->ProcessUserCommands(&f.console(), "/query bob", QString());
        QCOMPARE(f.server.waitFor(QRegularExpression("^CHATHISTORY ")), QString("CHATHISTORY LATEST bob * 20"));
        f.server.sendLine("BATCH +p chathistory bob");
        f.server.sendLine("@batch=p;msgid=x1;time=2026-12-25T09:00:00.000Z :bob!b@h PRIVMSG tarvex :are you there?");
        // Sent by the client's own nick to bob. In a private conversation the lines of both sides
        // belong in the window of the other person, whichever way they went.
        f.server.sendLine("@batch=p;msgid=x2;time=2026-12-25T09:01:00.000Z :tarvex!t@h PRIVMSG bob :yes");
        f.server.sendLine("@batch=p;msgid=x3;time=2026-12-25T09:02:00.000Z :tarvex!t@h PRIVMSG bob :\x01" "ACTION waves\x01");
        f.server.sendLine("@batch=p;msgid=x4;time=2026-12-25T09:03:00.000Z :bob!b@h NOTICE tarvex :psst");
        f.server.sendLine("BATCH -p");
        FakeMessage *bob = f.message("bob");
        QVERIFY(bob);
        QVERIFY(QTest::qWaitFor([&] { return bob->out.lines.size() >= lines.size(); }));
        // Compares the end of the window, so lines that stand before the history do not matter.
        QCOMPARE(bob->out.lines.mid(bob->out.lines.size() - lines.size()), lines);
    }

    // HISTORYLINES=0: the client neither asks for the capability nor for any history.
    void noHistoryWhenSwitchedOff()
    {
        RegisteredClient f(Settings(0), HistoryCaps);
        QVERIFY(!f.asked.contains("chathistory"));
        // Collects what the client sends while it joins the channel, so the check below covers the
        // moment at which a request would go out.
        const QStringList sent = f.sentBy(f.server, [&] {
            f.server.sendLine(":tarvex!tv@localhost JOIN #c");
            QVERIFY(QTest::qWaitFor([&] { return f.channel("#c") != nullptr; }));
        });
        QVERIFY(sent.filter(QRegularExpression("^CHATHISTORY")).isEmpty());
    }

    // ZNC's playback: everything on the first connection, then what came after the newest line.
    void bouncerPlaybackStartsAfterTheNewestLineSeen()
    {
        QTemporaryDir folder;
        // Unlike the other tests this one allows a retry, because it needs the client to connect a
        // second time by itself.
        ClientFixture f(folder.path(), {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=1", IdentPortSetting(), "DISPLAY/THEME=classic"});
        f.client->setReconnectInterval(50);
        FakeIrcServer server;
        QVERIFY(RegisterWithCapabilities(f, server, "znc.in/playback server-time batch").contains("znc.in/playback"));
        // Nothing has been seen yet, so playback is asked for from time 0.
        QCOMPARE(server.waitFor(QRegularExpression("^PRIVMSG \\*playback ")), QString("PRIVMSG *playback :play * 0"));
        server.sendLine(":tarvex!tv@localhost JOIN #c");
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#c") != nullptr; }));
        server.sendLine("@time=2026-12-25T10:00:05.000Z :alice!a@h PRIVMSG #c :before the break");
        // Two lines with different times: the request after the reconnect must use 10:00:07, not
        // 10:00:05.
        server.sendLine("@time=2026-12-25T10:00:07.000Z :alice!a@h PRIVMSG #c :last one");
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#c")->out.lines.contains("<alice>   last one"); }));
        server.closeClient();
        // The second connection shows that the client has come back; registration has to be played
        // again after that.
        QVERIFY(QTest::qWaitFor([&] { return server.connections() == 2; }, 10000));
        RegisterAgain(f, server);
        const QString play = server.waitFor(QRegularExpression("^PRIVMSG \\*playback "));
        // Playback counts in seconds, so the milliseconds are divided by 1000. The request names
        // the second of the last line itself, not the one after it.
        QCOMPARE(play, QStringLiteral("PRIVMSG *playback :play * %1").arg(Msecs("2026-12-25T10:00:07.000Z") / 1000));
        // The bouncer replays from that second on: the line seen already shows no second time.
        server.sendLine("@time=2026-12-25T10:00:07.000Z :alice!a@h PRIVMSG #c :last one");
        server.sendLine("@time=2026-12-25T10:00:09.000Z :alice!a@h PRIVMSG #c :while away");
        FakeChannel *channel = f.channel("#c");
        QVERIFY(QTest::qWaitFor([&] { return channel->out.lines.contains("<alice>   while away"); }));
        // The count is taken once "while away" has shown. That line was sent after the repeated
        // one, so the repeat has been handled by then.
        QCOMPARE(channel->out.lines.count("<alice>   last one"), 1);
    }

private:
    // Plays the server's side of a registration on the new connection, up to the point where the
    // client counts as registered.
    static void RegisterAgain(ClientFixture &f, FakeIrcServer &server)
    {
        server.waitFor(QRegularExpression("^USER "));
        server.sendLine(":srv CAP * LS :znc.in/playback server-time batch");
        const QString request = server.waitFor(QRegularExpression("^CAP REQ"));
        // "CAP REQ :" is nine characters long. What follows is sent back unchanged, so the client
        // gets exactly the capabilities it asked for.
        server.sendLine(":srv CAP tarvex ACK :" + request.mid(9).toUtf8());
        server.sendLine(":srv 001 tarvex :Welcome");
        server.sendLine(":srv 376 tarvex :End of MOTD");
        QVERIFY(QTest::qWaitFor([&] { return f.client->irc() && f.client->irc()->isRegistered(); }));
    }
};

QTEST_MAIN(TestHistoryOnJoin)
#include "tst_history_on_join.moc"
