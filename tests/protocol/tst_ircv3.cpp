// The later IRCv3 extensions against a scripted server: MONITOR, batches, message tags and
// the capabilities that change what events carry.
#include "protocol/IrcEngine.h"
#include "protocol/IrcHistory.h"
#include "tests/protocol/ScriptedSession.h"

#include <QTest>

namespace {
// Gives QUIT lines for the nicks n0 to n(count - 1), all tagged with the same batch, as one block
// that can be sent in a single call.
QByteArray quitsInBatch(const QByteArray &reference, int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "@batch=" + reference + " :n" + QByteArray::number(i) + "!u@h QUIT :irc.a irc.b\r\n";
    return lines;
}
} // namespace

// Plays the server's side by hand: registered() sets the capabilities and features on offer,
// send() delivers server lines, and the tests then look at the logged events or at the lines the
// client wrote. Waiting twice for the same prefix is expected to give one event after the other,
// while log.contains() and log.events cover the whole session. The "plain" sessions show how a
// call behaves when its capability was not offered.
class TestIrcV3 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void monitorOffered_data()
    {
        QTest::addColumn<QByteArray>("features");
        // 0 means offered without a limit and -1 not offered at all, so support is the same as
        // limit >= 0.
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
        // "ALICE" is the same nick as "alice" in another case, so it appears neither in done nor
        // in overflow.
        auto change = s.engine->monitorAdd({QStringLiteral("alice"), QStringLiteral("Bob"), QStringLiteral("ALICE")});
        QCOMPARE(change.done, (QStringList{"alice", "Bob"}));
        QVERIFY(change.overflow.isEmpty());
        QVERIFY(s.waitForLine("MONITOR + alice,Bob"));
        // Two of the three places are taken and bob is already on the list, so carol gets the last
        // place and the other two overflow.
        change = s.engine->monitorAdd({QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave"),
                                       QStringLiteral("erin")});
        QCOMPARE(change.done, QStringList{"carol"});
        QCOMPARE(change.overflow, (QStringList{"dave", "erin"}));
        QVERIFY(s.waitForLine("MONITOR + carol"));
        // Nicks are matched without regard to case and returned as the caller wrote them. "zed" is
        // not on the list, so it is neither reported nor sent.
        change = s.engine->monitorRemove({QStringLiteral("BOB"), QStringLiteral("zed")});
        QCOMPARE(change.done, QStringList{"BOB"});
        QVERIFY(s.waitForLine("MONITOR - BOB"));
        // Removing Bob freed a place, so dave, who overflowed before, now fits.
        QCOMPARE(s.engine->monitorAdd({QStringLiteral("dave")}).done, QStringList{"dave"});
        s.engine->monitorClear();
        QVERIFY(s.waitForLine("MONITOR C"));
        QVERIFY(s.engine->monitoredNicks().isEmpty());
    }

    void longListsSplitIntoLines()
    {
        ScriptedSession s;
        // MONITOR without a value sets no limit, so all 100 nicks are accepted and only the line
        // length forces a split.
        QVERIFY(s.registered({}, "MONITOR"));
        QStringList nicks;
        // Padded to nick000 to nick099. With the commas that makes 100 * 7 + 99 = 799 characters,
        // too many for one line of at most 420.
        for (int i = 0; i < 100; ++i)
            nicks.append(QStringLiteral("nick%1").arg(i, 3, 10, QLatin1Char('0')));
        QCOMPARE(s.engine->monitorAdd(nicks).done.size(), 100);
        QStringList sent;
        int longest = 0;
        // Each poll reads all lines from the start, so the collected nicks are cleared first or
        // they would be counted twice.
        QVERIFY(QTest::qWaitFor([&] {
            sent.clear();
            for (const QByteArray &line : s.lines()) {
                if (line.startsWith("MONITOR + ")) {
                    // Skips the ten characters of "MONITOR + ".
                    sent += QString::fromUtf8(line.mid(10)).split(QLatin1Char(','));
                    longest = qMax(longest, int(line.size()));
                }
            }
            return sent.size() >= 100;
        }));
        QVERIFY(longest <= 420);
        // Comparing the whole list shows that no nick was lost, repeated or moved where the lines
        // were split.
        QCOMPARE(sent, nicks);
    }

    void monitorReplies()
    {
        ScriptedSession s;
        QVERIFY(s.registered({}, "MONITOR=2"));
        s.engine->monitorAdd({QStringLiteral("alice"), QStringLiteral("bob")});
        // The reply gives full nick!user@host masks. The event carries only the nicks, and the
        // rest is kept for userHostOf().
        s.send(":srv 730 me :alice!a@alice.host,bob!b@bob.host");
        QCOMPARE(s.log.waitFor(QStringLiteral("onMonitorOnline|")), QStringLiteral("onMonitorOnline|alice|bob"));
        QCOMPARE(s.engine->userHostOf(QStringLiteral("bob")), QStringLiteral("b@bob.host"));
        s.send(":srv 731 me :alice");
        QCOMPARE(s.log.waitFor(QStringLiteral("onMonitorOffline|")), QStringLiteral("onMonitorOffline|alice"));
        // The server names its real limit, 1, and the nick it refused. The engine takes over that
        // limit and removes bob from its own list.
        s.send(":srv 734 me 1 bob :Monitor list is full.");
        QCOMPARE(s.log.waitFor(QStringLiteral("onMonitorListFull|")), QStringLiteral("onMonitorListFull|1|bob"));
        QCOMPARE(s.engine->monitoredNicks(), QStringList{"alice"});
        QCOMPARE(s.engine->monitorLimit(), 1);
        // Handled replies must not also show up as plain server text.
        QVERIFY(!s.log.contains(QStringLiteral("onServerMessage|:alice")));
        // Empty and short replies raise nothing.
        const qsizetype before = s.log.events.size();
        s.send(":srv 730 me :,,,");
        s.send(":srv 734 me");
        s.send(":srv 731");
        // The one valid reply comes last. When its event arrives the three before it have been
        // read, and the count shows they added nothing.
        s.send(":srv 731 me :bob");
        QCOMPARE(s.log.waitFor(QStringLiteral("onMonitor")), QStringLiteral("onMonitorOffline|bob"));
        QCOMPARE(s.log.events.size(), before + 1);
    }

    // A netsplit or netjoin is one event with the servers and every nick.
    void netsplitAndNetjoinFold()
    {
        ScriptedSession s;
        // With extended-join a JOIN also carries the account and the real name, which the netjoin
        // part below uses.
        QVERIFY(s.registered("batch extended-join"));
        // Opens a batch with the reference "sp". Lines tagged batch=sp are held back until "-sp"
        // closes it.
        s.send(":srv BATCH +sp netsplit irc.a irc.b");
        s.send("@batch=sp :alice!a@h QUIT :irc.a irc.b");
        s.send("@batch=sp :bob!b@h QUIT :irc.a irc.b");
        s.send("@batch=sp :carol!c@h QUIT :irc.a irc.b");
        s.send(":srv BATCH -sp");
        QCOMPARE(s.log.waitFor(QStringLiteral("onNetsplit|")), QStringLiteral("onNetsplit|irc.a|irc.b|alice|bob|carol"));
        QVERIFY(!s.log.contains(QStringLiteral("onNickQuit|")));
        QVERIFY(s.engine->userHostOf(QStringLiteral("bob")).isEmpty());   // forgotten as after a quit
        s.send(":srv BATCH +jn netjoin irc.a irc.b");
        // After the channel come the account and the real name; "*" means no account.
        s.send("@batch=jn :alice!a@h JOIN #c alice-acct :Alice");
        s.send("@batch=jn :bob!b@h JOIN #d * :Bob");
        s.send(":srv BATCH -jn");
        // The nicks come first, then their channels in the same order: alice with #c, bob with #d.
        QCOMPARE(s.log.waitFor(QStringLiteral("onNetjoin|")), QStringLiteral("onNetjoin|irc.a|irc.b|alice|bob|#c|#d"));
        QVERIFY(!s.log.contains(QStringLiteral("onNickJoin|")));
        // Folding the joins into one event must not lose what each line says about its user.
        QCOMPARE(s.engine->users().user(QStringLiteral("alice")).account, QStringLiteral("alice-acct"));
    }

    // Lines of other batches come as they arrive, and lines naming no open batch as usual.
    void otherBatchesPassThrough()
    {
        ScriptedSession s;
        QVERIFY(s.registered("batch"));
        // The engine does not collect this type of batch, so the message below is expected while
        // the batch is still open.
        s.send(":srv BATCH +x example.com/other");
        s.send("@batch=x :alice!a@h PRIVMSG #c :inside");
        QCOMPARE(s.log.waitFor(QStringLiteral("onChanMsg|")), QStringLiteral("onChanMsg|alice|#c|inside"));
        s.send("@batch=nosuch :bob!b@h QUIT :gone");
        QCOMPARE(s.log.waitFor(QStringLiteral("onNickQuit|")), QStringLiteral("onNickQuit|bob|gone"));
        s.send(":srv BATCH -x");
        s.send(":srv BATCH -x");   // closed twice, or never opened: nothing
        s.send(":srv BATCH");
        // The PONG shows that the stray BATCH lines before it were read and the session still
        // works.
        s.send(":srv PING :done");
        QVERIFY(s.waitForLine("PONG :done"));
    }

    // A batch the server never closes is delivered at 1,000 lines or at its time-out.
    void neverClosedBatch_data()
    {
        // Also picks how the batch ends: three lines wait for a short time-out, while 1,000 reach
        // the line limit.
        QTest::addColumn<int>("lines");
        QTest::newRow("1,000 lines") << 1000;
        QTest::newRow("time-out") << 3;
    }
    void neverClosedBatch()
    {
        QFETCH(int, lines);
        ScriptedSession s;
        // The long time-out in the 1,000-line row makes sure it is the line count that ends the
        // batch there.
        s.engine->setBatchTimeout(lines == 3 ? 300 : 60000);
        QVERIFY(s.registered("batch"));
        s.send(":srv BATCH +open netsplit irc.a irc.b");
        s.fake.send(quitsInBatch("open", lines));
        const QString event = s.log.waitFor(QStringLiteral("onNetsplit|"));
        // The event has one bar before each server and one before each nick: three quits make 2 +
        // 3 = 5.
        QCOMPARE(event.count(QLatin1Char('|')), 2 + lines);
        // The batch is over: further lines naming it are ordinary ones.
        s.send("@batch=open :late!l@h QUIT :bye");
        QCOMPARE(s.log.waitFor(QStringLiteral("onNickQuit|")), QStringLiteral("onNickQuit|late|bye"));
    }

    // Long lines in open batches cannot pile up: past the bound the batch is delivered early.
    void batchesKeepBoundedText()
    {
        ScriptedSession s;
        QVERIFY(s.registered("batch"));
        s.send(":srv BATCH +big netsplit irc.a irc.b");
        // A hundred such lines come to about 6 million characters, while 100 lines alone stay well
        // under the 1,000-line limit.
        const QByteArray reason(60000, 'x');
        QByteArray lines;
        for (int i = 0; i < 100; ++i)
            lines += "@batch=big :n" + QByteArray::number(i) + "!u@h QUIT :" + reason + "\r\n";
        s.fake.send(lines);
        const QString event = s.log.waitFor(QStringLiteral("onNetsplit|"), 10000);
        QVERIFY(!event.isEmpty());
        // Fewer than 100 nicks means the batch was delivered before all its lines were in. No
        // closing line is sent here.
        QVERIFY(event.count(QLatin1Char('|')) - 2 < 100);
        // It must not be cut too early either: 60 lines, about 3.6 million characters, have to
        // fit.
        QVERIFY(event.count(QLatin1Char('|')) - 2 >= 60);
    }

    void tooManyOpenBatchesCloseTheOldest()
    {
        ScriptedSession s;
        QVERIFY(s.registered("batch"));
        // The "<=" is intended: it opens one batch more than MaxOpen, each with a single quit
        // whose nick tells which batch it came from.
        for (int i = 0; i <= IrcBatchTracker::MaxOpen; ++i) {
            s.send(":srv BATCH +b" + QByteArray::number(i) + " netsplit irc.a irc.b");
            s.send("@batch=b" + QByteArray::number(i) + " :n" + QByteArray::number(i) + "!u@h QUIT :x");
        }
        // Only b0, the oldest, is closed to make room, and what it held is delivered rather than
        // lost.
        QCOMPARE(s.log.waitFor(QStringLiteral("onNetsplit|")), QStringLiteral("onNetsplit|irc.a|irc.b|n0"));
        // After the first netsplit: one for a batch past the limit would follow it.
        QTest::qWait(100);
        QCOMPARE(s.log.events.count(QStringLiteral("onNetsplit|irc.a|irc.b|n1")), 0);
    }

    // History arrives as one group, messages only, each with its msgid and time.
    void chathistoryBatch()
    {
        ScriptedSession s;
        // Set before registering, because it decides whether the history capabilities are
        // requested at all.
        s.engine->setFetchesHistory(true);
        QVERIFY(s.registered("batch message-tags server-time draft/chathistory"));
        QVERIFY(s.engine->hasCapability(QStringLiteral("draft/chathistory")));
        s.send(":srv BATCH +h chathistory #c");
        s.send("@batch=h;msgid=m1;time=2024-01-02T03:04:05.000Z :alice!a@h PRIVMSG #c :first");
        // A JOIN inside the history is dropped: it is not in the group and raises no event of its
        // own.
        s.send("@batch=h;time=2024-01-02T03:04:06.000Z :bob!b@h JOIN #c");
        s.send("@batch=h;msgid=m2;time=2024-01-02T03:04:07.500Z;account=bobby :bob!b@h NOTICE #c :second");
        s.send(":srv BATCH -h");
        // The NOTICE counts as a message too. Each entry keeps the server's time down to the
        // millisecond.
        QCOMPARE(s.log.waitFor(QStringLiteral("onHistoryBatch|")),
                 QStringLiteral("onHistoryBatch|#c|m1@2024-01-02T03:04:05.000Z alice: first|"
                                "m2@2024-01-02T03:04:07.500Z bob: second"));
        QVERIFY(!s.log.contains(QStringLiteral("onChanMsg|")));
        QVERIFY(!s.log.contains(QStringLiteral("onNickJoin|")));
    }

    // A refused request ends with an empty history for the target it names (none: every
    // request), and the server's words still show.
    void refusedHistory_data()
    {
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QString>("target");
        QTest::newRow("invalid target") << ":srv FAIL CHATHISTORY INVALID_TARGET LATEST #c :No such channel" << "#c";
        // The subcommand in lower case must not hide the target that follows it.
        QTest::newRow("message error") << ":srv FAIL CHATHISTORY MESSAGE_ERROR latest bob :Try later" << "bob";
        // Nothing stands between the code and the description, so the target stays empty.
        QTest::newRow("no target named") << ":srv FAIL CHATHISTORY INVALID_PARAMS :Bad parameters" << "";
    }
    void refusedHistory()
    {
        QFETCH(QString, fail);
        QFETCH(QString, target);
        ScriptedSession s;
        s.engine->setFetchesHistory(true);
        QVERIFY(s.registered("batch server-time draft/chathistory"));
        s.send(fail.toUtf8());
        // The bar at the end is followed by nothing: the target came with an empty list, so
        // whoever waits for this history can stop waiting.
        QCOMPARE(s.log.waitFor(QStringLiteral("onHistoryBatch|")), QStringLiteral("onHistoryBatch|") + target + u'|');
        QVERIFY(s.log.contains(QStringLiteral("onServerMessage|srv FAIL CHATHISTORY")));
        // Another command's FAIL is no history.
        s.send(":srv FAIL SETNAME INVALID_REALNAME :Too long");
        QVERIFY(s.log.waitFor(QStringLiteral("onServerMessage|srv FAIL SETNAME")).size() > 0);
        // Still one, the event from the first FAIL.
        QCOMPARE(s.log.events.filter(QStringLiteral("onHistoryBatch|")).size(), 1);
    }

    // One request per target, within the server's limit; none without the capability.
    void requestHistory()
    {
        ScriptedSession s;
        s.engine->setFetchesHistory(true);
        // The server allows 20 messages per request, so the 50 asked for below becomes 20 and the
        // 10 stays as it is.
        QVERIFY(s.registered("batch server-time draft/chathistory znc.in/playback", "CHATHISTORY=20"));
        QVERIFY(s.engine->requestHistory(QStringLiteral("#c"), 50));
        QVERIFY(s.engine->requestHistory(QStringLiteral("bob"), 10));
        // A blank in the target would split it into two parameters, so the request is refused and
        // not sent.
        QVERIFY(!s.engine->requestHistory(QStringLiteral("bad target"), 10));
        QVERIFY(s.waitForLine("CHATHISTORY LATEST #c * 20"));
        QVERIFY(s.waitForLine("CHATHISTORY LATEST bob * 10"));
        // Given in UTC so that the expected 1704164645 seconds do not depend on the time zone of
        // the machine.
        QVERIFY(s.engine->requestPlayback(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)));
        QVERIFY(s.waitForLine("PRIVMSG *playback :play * 1704164645"));

        ScriptedSession plain;
        QVERIFY(plain.registered());
        QVERIFY(!plain.engine->requestHistory(QStringLiteral("#c"), 50));
        QVERIFY(!plain.engine->requestPlayback(QDateTime()));

        // A client that does not fetch history leaves the replay to the server.
        ScriptedSession replayed;
        // The server offers the history capabilities here too, but without setFetchesHistory(true)
        // only batch is requested.
        QVERIFY(replayed.registered("batch draft/chathistory znc.in/playback"));
        QVERIFY(replayed.lines().contains("CAP REQ :batch"));
        QVERIFY(!replayed.engine->hasCapability(QStringLiteral("draft/chathistory")));
        QVERIFY(!replayed.engine->hasCapability(QStringLiteral("znc.in/playback")));
    }

    void historyDedup_data()
    {
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("secondId");
        QTest::addColumn<QString>("secondText");
        // Added to the second line's time; in the rows without msgids one second is enough to make
        // it another message.
        QTest::addColumn<int>("secondsApart");
        QTest::addColumn<bool>("secondIsNew");
        QTest::newRow("same msgid") << "m1" << "hi" << "m1" << "hi" << 0 << false;
        // A repeated msgid settles it alone: neither the changed text nor the five seconds make
        // the line new.
        QTest::newRow("same msgid, other text") << "m1" << "hi" << "m1" << "edited" << 5 << false;
        // Different msgids do not prove two messages: the same time, nick and text still count as
        // a repeat.
        QTest::newRow("other msgids, same content") << "m1" << "hi" << "m2" << "hi" << 0 << false;
        QTest::newRow("no msgids, same content") << "" << "hi" << "" << "hi" << 0 << false;
        // A line stored with a msgid is also found by its content when it comes back without one.
        QTest::newRow("msgid meets none") << "m1" << "hi" << "" << "hi" << 0 << false;
        QTest::newRow("other time") << "" << "hi" << "" << "hi" << 1 << true;
        QTest::newRow("other text") << "" << "hi" << "" << "ho" << 0 << true;
        QTest::newRow("other msgid, other text") << "m1" << "hi" << "m2" << "ho" << 0 << true;
    }
    void historyDedup()
    {
        QFETCH(QString, firstId);
        QFETCH(QString, firstText);
        QFETCH(QString, secondId);
        QFETCH(QString, secondText);
        QFETCH(int, secondsApart);
        QFETCH(bool, secondIsNew);
        const QDateTime time(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        IrcHistoryDedup dedup;
        QVERIFY(dedup.isNew(firstId, time, QStringLiteral("alice"), firstText));
        // The nick differs in case on purpose, and the rows that match by content still expect a
        // repeat.
        QCOMPARE(dedup.isNew(secondId, time.addSecs(secondsApart), QStringLiteral("Alice"), secondText), secondIsNew);
    }

    void historyDedupWithoutTimeKeepsLines()
    {
        IrcHistoryDedup dedup;
        // Without a valid time, equal nick and text are not enough to call a line a repeat;
        // otherwise someone saying "hi" twice would lose a line.
        QVERIFY(dedup.isNew(QString(), QDateTime(), QStringLiteral("alice"), QStringLiteral("hi")));
        QVERIFY(dedup.isNew(QString(), QDateTime(), QStringLiteral("alice"), QStringLiteral("hi")));
    }

    void historyDedupForgetsTheOldest()
    {
        // Room for two: a and b fill it, and c pushes out a. The times are invalid, so only the
        // msgids decide here.
        IrcHistoryDedup dedup(2);
        for (const char *id : {"a", "b", "c"})
            QVERIFY(dedup.isNew(QLatin1String(id), QDateTime(), QStringLiteral("x"), QStringLiteral("t")));
        // "a" was forgotten and so is new again. Storing it pushes out b, not c, which the next
        // line still finds.
        QVERIFY(dedup.isNew(QStringLiteral("a"), QDateTime(), QStringLiteral("x"), QStringLiteral("t")));
        QVERIFY(!dedup.isNew(QStringLiteral("c"), QDateTime(), QStringLiteral("x"), QStringLiteral("t")));
    }

    // Replies to a labelled request come together, never mixed with others, and say whose
    // they are; without the capability the request goes out plain.
    void labeledResponses()
    {
        ScriptedSession s;
        QVERIFY(s.registered("batch labeled-response"));
        QStringList seen;   // "numeric label" per reply
        // The label is read inside the handler because it belongs to the reply being delivered; it
        // is empty again afterwards, as checked below.
        connect(s.engine.get(), &IrcEngine::onNumericReply, this, [&](qint32 numeric, const QStringList &) {
            seen.append(QStringLiteral("%1 %2").arg(numeric).arg(s.engine->replyLabel()));
        });
        const QString label = s.engine->sendLabeled(QStringLiteral("WHOIS bob"));
        QVERIFY(!label.isEmpty());
        QVERIFY(s.waitForLine("@label=" + label.toUtf8() + " WHOIS bob"));
        // Only the opening line carries the label. The replies are tied to it through the batch
        // reference.
        s.send("@label=" + label.toUtf8() + " :srv BATCH +lb labeled-response");
        s.send("@batch=lb :srv 311 me bob b host * :Bob");
        s.send(":srv 311 me carol c host * :Carol");   // another request's reply, meanwhile
        s.send("@batch=lb :srv 318 me bob :End of WHOIS");
        s.send(":srv BATCH -lb");
        QCOMPARE(s.log.waitFor(QStringLiteral("onLabeledReplyDone|")), QStringLiteral("onLabeledReplyDone|") + label);
        // Carol's reply comes first, with no label, because the batch is held until it closes.
        // Bob's two replies then follow together.
        QCOMPARE(seen, (QStringList{"311 ", "311 " + label, "318 " + label}));
        const QString single = s.engine->sendLabeled(QStringLiteral("LIST #c"));
        QVERIFY(single != label);
        // An answer of one line needs no batch: the label stands on the reply itself, and the
        // request is done at once.
        s.send("@label=" + single.toUtf8() + " :srv 323 me :End of LIST");
        QCOMPARE(s.log.waitFor(QStringLiteral("onLabeledReplyDone|")), QStringLiteral("onLabeledReplyDone|") + single);
        QCOMPARE(seen.last(), "323 " + single);
        QVERIFY(s.engine->replyLabel().isEmpty());

        ScriptedSession plain;
        QVERIFY(plain.registered());
        // An empty label tells the caller that the replies cannot be told apart, but the request
        // is still sent.
        QVERIFY(plain.engine->sendLabeled(QStringLiteral("WHOIS bob")).isEmpty());
        QVERIFY(plain.waitForLine("WHOIS bob"));
    }

    // Tags of the line in its event: msgid, the message answered, the sender's account.
    void messageTagsOfTheLine()
    {
        ScriptedSession s;
        QVERIFY(s.registered("message-tags account-tag"));
        QString during;
        // The values are read while the event is delivered, so this checks what a handler sees for
        // the line at hand.
        connect(s.engine.get(), &IrcEngine::onChanMsg, this, [&](const IrcMessageEvent &event) {
            during = event.msgid() + "|" + event.replyTo() + "|" + event.sender.account;
        });
        s.send("@msgid=m2;+draft/reply=m1;account=bobby :bob!b@h PRIVMSG #c :yes");
        QVERIFY(!s.log.waitFor(QStringLiteral("onChanMsg|bob")).isEmpty());
        QCOMPARE(during, QStringLiteral("m2|m1|bobby"));
        // The account tag also updates what is known about the sender, not only the event.
        QCOMPARE(s.engine->users().user(QStringLiteral("bob")).account, QStringLiteral("bobby"));
        // The msgid goes into a tag value and has to be escaped: the blank becomes \s and the
        // semicolon \:, since either would end the value early.
        QVERIFY(s.engine->sendReply(QStringLiteral("#c"), QStringLiteral("m 1;x"), QStringLiteral("agreed")));
        QVERIFY(s.waitForLine("@+draft/reply=m\\s1\\:x PRIVMSG #c :agreed"));
    }

    void typingNotifications()
    {
        ScriptedSession s;
        QVERIFY(s.registered("message-tags"));
        s.send("@+typing=active :bob!b@h TAGMSG #c");
        QCOMPARE(s.log.waitFor(QStringLiteral("onTyping|")), QStringLiteral("onTyping|bob|#c|active"));
        // An unknown state raises no event, so the next wait returns the "done" sent after it.
        s.send("@+typing=bogus :bob!b@h TAGMSG #c");
        s.send("@+typing=done :bob!b@h TAGMSG me");
        QCOMPARE(s.log.waitFor(QStringLiteral("onTyping|")), QStringLiteral("onTyping|bob|me|done"));
        // Sent as automatic lines: a newer state replaces one still waiting.
        QVERIFY(s.engine->sendTyping(QStringLiteral("#c"), QStringLiteral("active")));
        // Called before the event loop runs again, so "active" is still waiting and is replaced;
        // only "paused" may reach the server.
        QVERIFY(s.engine->sendTyping(QStringLiteral("#c"), QStringLiteral("paused")));
        // Refused for an unknown state; the next call is refused for the blank in its target.
        QVERIFY(!s.engine->sendTyping(QStringLiteral("#c"), QStringLiteral("sleeping")));
        QVERIFY(!s.engine->sendTyping(QStringLiteral("#c x"), QStringLiteral("active")));
        QVERIFY(s.waitForLine("@+typing=paused TAGMSG #c"));
        QVERIFY(!s.lines().contains("@+typing=active TAGMSG #c"));
        // "active" again and again while typing: once, until it would lapse on the other side.
        QVERIFY(s.engine->sendTyping(QStringLiteral("bob"), QStringLiteral("active")));
        // Waits until the first "active" has left, so the repeat below cannot simply merge with it
        // in the queue.
        QVERIFY(s.waitForLine("@+typing=active TAGMSG bob"));
        // Returns true although nothing is sent: the other side already has this state.
        QVERIFY(s.engine->sendTyping(QStringLiteral("bob"), QStringLiteral("active")));
        QVERIFY(s.engine->sendTyping(QStringLiteral("bob"), QStringLiteral("done")));
        QVERIFY(s.waitForLine("@+typing=done TAGMSG bob"));
        // Counted after "done" has arrived, by which time a second "active" would have been seen.
        QCOMPARE(s.lines().count("@+typing=active TAGMSG bob"), 1);

        ScriptedSession plain;
        QVERIFY(plain.registered());
        QVERIFY(!plain.engine->sendTyping(QStringLiteral("#c"), QStringLiteral("active")));
    }

    void selfMessagesAndNames()
    {
        ScriptedSession s;
        QVERIFY(s.registered("znc.in/self-message setname invite-notify"));
        // The sender is our own nick and the target someone else: a message sent from another
        // client on the same account.
        s.send(":me!user@here PRIVMSG bob :from my phone");
        QCOMPARE(s.log.waitFor(QStringLiteral("onSelfMessage|")), QStringLiteral("onSelfMessage|bob|from my phone"));
        // When the target is our own nick as well, it is an ordinary private message.
        s.send(":me!user@here PRIVMSG me :note to self");
        QCOMPARE(s.log.waitFor(QStringLiteral("onPrivMsg|")), QStringLiteral("onPrivMsg|me|note to self"));
        s.send(":bob!b@h SETNAME :Robert B");
        QCOMPARE(s.log.waitFor(QStringLiteral("onRealNameChanged|")), QStringLiteral("onRealNameChanged|bob|Robert B"));
        QCOMPARE(s.engine->users().user(QStringLiteral("bob")).realName, QStringLiteral("Robert B"));
        QVERIFY(s.engine->sendSetName(QStringLiteral("Me Myself")));
        QVERIFY(s.waitForLine("SETNAME :Me Myself"));
        s.send(":alice!a@h INVITE bob #c");
        QCOMPARE(s.log.waitFor(QStringLiteral("onOtherInvited|")), QStringLiteral("onOtherInvited|alice|bob|#c"));
        QVERIFY(!s.log.waitFor(QStringLiteral("onServerMessage|*** alice invited bob to #c")).isEmpty());

        ScriptedSession plain;
        QVERIFY(plain.registered());
        QVERIFY(!plain.engine->sendSetName(QStringLiteral("Me")));
    }

    void whox()
    {
        ScriptedSession s;
        QVERIFY(s.registered({}, "WHOX"));
        QVERIFY(s.engine->supportsWhox());
        QVERIFY(s.engine->requestWhox(QStringLiteral("#c")));
        // The letters choose the reply's columns and the number is a token the server repeats in
        // each reply, which is how the engine knows its own request.
        QVERIFY(s.waitForLine("WHO #c %tcuhnfar,152"));
        // After the token come channel, user, host, nick, flags, account and real name. A flag
        // starting with G means away, with H present.
        s.send(":srv 354 me 152 #c bu bob.host bob G@ bobacct :Bob B");
        // An account of 0 means not logged in and is passed on as an empty string.
        s.send(":srv 354 me 152 #c au alice.host alice H 0 :Alice");
        // Another token, so this is no answer to our request and is shown as plain server text.
        s.send(":srv 354 me 999 #c xu x.host x H 0 :someone else's request");
        // The end line carries no token. The engine goes by the open request for #c, so this first
        // 315 ends it without being shown.
        s.send(":srv 315 me #c :End of WHO list");
        QCOMPARE(s.log.waitFor(QStringLiteral("onWhoxReply|")), QStringLiteral("onWhoxReply|#c|bob|bu|bob.host|true|bobacct|Bob B"));
        QCOMPARE(s.log.waitFor(QStringLiteral("onWhoxReply|")), QStringLiteral("onWhoxReply|#c|alice|au|alice.host|false||Alice"));
        QCOMPARE(s.log.waitFor(QStringLiteral("onWhoxEnd|")), QStringLiteral("onWhoxEnd|#c"));
        QVERIFY(s.log.contains(QStringLiteral("onServerMessage|999 #c xu")));
        QVERIFY(!s.log.contains(QStringLiteral("onServerMessage|#c :End of WHO")));
        QVERIFY(!s.log.contains(QStringLiteral("onServerMessage|#c End of WHO")));
        // Replies also update the user list: bob's G flag marks him as away.
        QVERIFY(s.engine->users().user(QStringLiteral("bob")).away);
        QCOMPARE(s.engine->users().user(QStringLiteral("bob")).account, QStringLiteral("bobacct"));
        s.send(":srv 315 me #c :End of WHO list");   // the user's own WHO: shown
        QVERIFY(!s.log.waitFor(QStringLiteral("onServerMessage|#c End of WHO list")).isEmpty());

        ScriptedSession plain;
        QVERIFY(plain.registered());
        QVERIFY(!plain.engine->requestWhox(QStringLiteral("#c")));
    }
};

// The sockets and the waiting need an event loop but no GUI, hence the guiless main.
QTEST_GUILESS_MAIN(TestIrcV3)
#include "tst_ircv3.moc"
