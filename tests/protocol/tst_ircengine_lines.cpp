// The IRC session fed by a hand-played server: how each kind of server line becomes events,
// split and over-long lines, mixed encodings, and a session released from its own handler.
#include "protocol/IrcEngine.h"
#include "protocol/IrcMask.h"
#include "tests/protocol/IrcEventLog.h"
#include "tests/support/FakeIrcServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Scripted bytes go from FakeIrcServer over a local connection to an IrcEngine, and IrcEventLog
// writes what the engine raises as strings of the form "signal|argument|argument", which the tests
// compare with the expected lists. FakeSession ties these parts together: start() must succeed
// before eventsFor() can be used, because the sentinel line only comes back over a live
// connection. Most checks compare whole lists, so an extra event fails a test just as a missing
// one does. The exceptions to the socket route are eventCarriesItsLine, which hands a line
// straight to dispatchLine(), and maskMatching, which needs no session.
const QByteArray Welcome = ":srv 001 me :Welcome to the test\r\n";
// What the log shows for the numeric 999 line sent by eventsFor(); the two texts must be changed
// together.
const QString Sentinel = QStringLiteral("onServerMessage|sentinel");

// Members are built in the order they are declared, so the server is already there when the
// constructor body asks for its port, and the log comes last because it is built from the engine.
struct FakeSession {
    FakeSession()
    {
        // Without this registration the engine hears nothing from its socket, as
        // unregisteredGetsNothing shows, so it has to come before Connect().
        router.Register(engine, SocketRouter::SocketMessage);
        engine->setServerName(QStringLiteral("127.0.0.1"));
        engine->setServerPort(fake.port());
        engine->setNickName(QStringLiteral("me"));
        engine->setUsername(QStringLiteral("user"));
        engine->setRealName(QStringLiteral("Real Name"));
    }
    // Connects; `welcome`: the server then registers the client (001).
    bool start(bool welcome = true)
    {
        engine->Connect();
        // Waits for three stages in turn: the server sees a client, the last registration line has
        // arrived, and the engine has reported onConnect. Later tests can then take a position in
        // the log without these start-up events turning up behind it.
        if (!fake.waitForClient() || !fake.waitForReceived("USER user 0 * :Real Name\r\n")
            || log.waitFor(QStringLiteral("onConnect|")).isEmpty())
            return false;
        if (!welcome)
            return true;
        // Registered without capabilities: the client's own lines may go out from now on.
        fake.send(":srv 001 me :Welcome\r\n");
        // Waiting for the event, not just sending the line, means the engine has processed the 001
        // before the caller goes on.
        return !log.waitFor(QStringLiteral("onServerMessage|Welcome")).isEmpty();
    }
    // The events raised for the bytes, up to a closing line the server sends after them.
    QStringList eventsFor(const QByteArray &bytes)
    {
        // Remembers where the log stands, so that events from start() or from earlier calls are
        // not returned again.
        const qsizetype from = log.events.size();
        fake.send(bytes);
        // TCP keeps the order of bytes, so once this line has become an event, everything sent
        // before it has been handled. That also lets a test prove that a line raised nothing,
        // without a fixed wait.
        fake.send(":srv 999 me :sentinel\r\n");
        // On a timeout the placeholder list is returned, which matches no expected list and so
        // shows the cause in the failure output.
        if (log.waitFor(Sentinel).isEmpty())
            return {QStringLiteral("(no sentinel)")};
        // Leaves out the sentinel, which is the last entry. With from = 2 and 5 events in the log,
        // mid(2, 2) returns entries 2 and 3 and drops entry 4.
        return log.events.mid(from, log.events.size() - from - 1);
    }

    FakeIrcServer fake;
    SocketRouter router;
    IrcEngine *engine = new IrcEngine(&router);
    IrcEventLog log{engine};
};
} // namespace

// Qt Test runs the private slots in the order they are declared here. A slot whose name ends in
// _data fills a table, and the slot of the same name without the ending then runs once per row.
// Tests that need an engine build their own FakeSession, so hosts, ignore masks and server
// features learned in one do not reach the next.
class TestIrcEngineLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void registersFirst();
    void lineToEvents_data();
    void lineToEvents();
    void eventCarriesItsLine_data();
    void eventCarriesItsLine();
    void pingAnsweredAtOnce();
    void ignoredSendersRaiseNothing();
    void hostsOfNicksAreKnown();
    void maskMatching_data();
    void maskMatching();
    void modeRunsFollowServerFeatures();
    void splitLongAndMixedLines();
    void endlessLineIsDropped();
    void burstThenCloseKeepsEveryLineInOrder();
    void closedBeforeWelcome();
    void releasedFromItsOwnHandler();
    void unregisteredGetsNothing();
};

// A message event is filled from its line: the sender's parts, the account and time tags (or
// the time of receipt), the target and the text. QSignalSpy needs the struct as a meta-type.
void TestIrcEngineLines::eventCarriesItsLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("fields");   // nick|user|host|account|prefix|target|text|msgid
    QTest::addColumn<QDateTime>("serverTime");
    // An invalid time stands for "the line had no time tag"; the test uses isValid() to choose
    // which check to make.
    const QDateTime none;
    QTest::newRow("tagged channel message")
        << QByteArray("@time=2026-01-02T03:04:05.678Z;account=annie;msgid=x1 :ann!a@h.example PRIVMSG #c :hi there")
        << "ann|a|h.example|annie|ann!a@h.example|#c|hi there|x1"
        << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    QTest::newRow("untagged private message") << QByteArray(":ann!a@h PRIVMSG me :psst")
                                              << "ann|a|h||ann!a@h|me|psst|" << none;
    QTest::newRow("bare nick") << QByteArray(":ann PRIVMSG me :hi") << "ann||||ann|me|hi|" << none;
    QTest::newRow("nick at host") << QByteArray(":ann@h NOTICE me :n") << "ann||h||ann@h|me|n|" << none;
    QTest::newRow("server notice") << QByteArray(":irc.example NOTICE #c :maintenance")
                                   << "irc.example||||irc.example|#c|maintenance|" << none;
    QTest::newRow("no prefix") << QByteArray("NOTICE * :*** Looking up") << "127.0.0.1|||||*|*** Looking up|" << none;
}

void TestIrcEngineLines::eventCarriesItsLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, fields);
    QFETCH(QDateTime, serverTime);
    // The session is never started: dispatchLine() parses the line directly, so no connection or
    // welcome is needed.
    FakeSession session;
    QSignalSpy channel(session.engine, &IrcEngine::onChanMsg);
    QSignalSpy privately(session.engine, &IrcEngine::onPrivMsg);
    QSignalSpy notice(session.engine, &IrcEngine::onNotice);
    // Taken on both sides of the call, so that the receipt time of an untagged line can be checked
    // against a range.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QVERIFY(session.engine->dispatchLine(line));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // Exactly one signal across all three spies. This is also what makes the choice of spy below
    // correct and at(0) valid.
    QCOMPARE(channel.size() + privately.size() + notice.size(), 1);
    const QSignalSpy &raised = !channel.isEmpty() ? channel : !privately.isEmpty() ? privately : notice;
    const auto event = raised.at(0).at(0).value<IrcMessageEvent>();
    const IrcSender &sender = event.sender;
    QCOMPARE(QStringList({sender.nick, sender.user, sender.host, sender.account, sender.prefix, event.target,
                          event.text, event.msgid()}).join(u'|'),
             fields);
    QCOMPARE(event.timeFromServer, serverTime.isValid());
    // For an untagged line both sides are invalid times, so serverTime() must not fall back to the
    // time of receipt, although event.time does.
    QCOMPARE(event.serverTime(), serverTime);
    if (serverTime.isValid())
        QCOMPARE(event.time, serverTime);
    else
        QVERIFY(event.time >= before && event.time <= after);   // when it arrived
}

// The registration lines go before anything the client queued meanwhile.
void TestIrcEngineLines::registersFirst()
{
    FakeSession session;
    session.engine->Connect();
    // Queued before the connection is up; the engine has to hold it until the 001 further down.
    session.engine->SendData(QStringLiteral("JOIN #early\r\n"));
    QVERIFY(session.fake.waitForClient());
    QVERIFY(session.fake.waitForReceived("USER "));
    // The answer to a ping goes out at once: a JOIN let through would have come before it.
    session.fake.send("PING :sync\r\n");
    QVERIFY(session.fake.waitForReceived("PONG :sync\r\n"));
    QVERIFY(!session.fake.received().contains("JOIN"));   // not before the server registered us
    session.fake.send(":srv 001 me :Welcome\r\n");
    QVERIFY(session.fake.waitForReceived("JOIN #early\r\n"));
    // Compares the complete byte stream, so it also fixes the order CAP, NICK, USER and rules out
    // repeated or additional lines.
    QCOMPARE(session.fake.received(),
             QByteArray("CAP LS 302\r\nNICK me\r\nUSER user 0 * :Real Name\r\nPONG :sync\r\nJOIN #early\r\n"));
}

void TestIrcEngineLines::lineToEvents_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("events");
    // The events column must hold a QStringList for the comparison by QTEST; the typed parameter
    // turns the braced lists of the rows into one.
    auto row = [](const char *name, const QByteArray &line, const QStringList &events) {
        QTest::newRow(name) << line << events;
    };
    row("welcome", Welcome, {"onServerMessage|Welcome to the test"});
    row("other numeric", ":srv 251 me :There are 2 users", {"onServerMessage|There are 2 users"});
    // The first parameter, the client's own nick, is dropped; the remaining ones are joined with
    // spaces, the trailing text without its colon.
    row("numeric with middle words", ":srv 005 me NETWORK=Test :is my network", {"onServerMessage|NETWORK=Test is my network"});
    row("topic reply", ":srv 332 me #c :the topic", {"onNumericReply|332|#c|the topic"});
    row("topic setter", ":srv 333 me #c op!u@h 1700000000", {"onNumericReply|333|#c|op!u@h|1700000000"});
    row("whois user", ":srv 311 me bob ~b host.example * :Bob B", {"onNumericReply|311|bob|~b|host.example|*|Bob B"});
    row("channel list entry", ":srv 322 me #c 12 :a topic", {"onNumericReply|322|#c|12|a topic"});
    row("away", ":srv 306 me :You have been marked as being away", {"onNumericReply|306|You have been marked as being away"});
    row("ISON reply", ":srv 303 me :alice bob ", {"onNotifyNicks|alice bob"});
    row("names reply", ":srv 353 me = #c :@op +voice plain ", {"onBeginNickList|#c|@op +voice plain"});
    row("names reply, old form", ":srv 353 me #c :a b", {"onBeginNickList|#c|a b"});
    // Each entry keeps only its first prefix sign and loses everything from the "!" on: "@+op!o@h"
    // becomes "@op". A "!" at the very start is not a host separator, so "!odd" stays whole, and a
    // lone "~" is kept too. Tabs and repeated spaces count as one separator.
    row("names reply, all prefixes and hosts", ":srv 353 me = #c :\t@+op!o@h  +v!v@h\tx!y@z !odd ~",
        {"onBeginNickList|#c|@op +v x !odd ~"});
    row("end of MOTD", ":srv 376 me :End of MOTD", {"onServerMessage|End of MOTD", "onEndMOTD"});
    // With no names list before it, 366 is plain server text; the next row shows that after a 353
    // it becomes an onNumericReply instead.
    row("end of names alone", ":srv 366 me #c :End of NAMES list", {"onServerMessage|#c End of NAMES list"});
    // The list was opened for "#C" and is closed by "#c", so channel names are matched without
    // regard to case. Each event keeps the spelling of its own line.
    row("end of names after its list", ":srv 353 me = #C :a\r\n:srv 366 me #c :End of NAMES list",
        {"onBeginNickList|#C|a", "onNumericReply|366|#c|End of NAMES list"});
    // A missing MOTD ends the MOTD phase as well, so code waiting for onEndMOTD is not left
    // hanging.
    row("no MOTD", ":srv 422 me :MOTD File is missing", {"onError|422|MOTD File is missing", "onEndMOTD"});
    // The "*" sits where the client's nick normally stands and is dropped like it, which leaves
    // the refused nick at the front of the text.
    row("nick in use", ":srv 433 * me :Nickname is already in use", {"onError|433|me Nickname is already in use"});
    row("not an operator", ":srv 482 me #c :You're not channel operator", {"onError|482|#c You're not channel operator"});
    row("error 599", ":srv 599 me :odd", {"onError|599|odd"});
    row("join", ":a!u@h JOIN #c", {"onNickJoin|a|#c"});
    row("join with trailing", ":a!u@h JOIN :#c", {"onNickJoin|a|#c"});
    row("part", ":a!u@h PART #c :bye", {"onNickPart|a|#c|bye"});
    row("part without reason", ":a!u@h PART #c", {"onNickPart|a|#c|"});
    row("quit", ":a!u@h QUIT :gone", {"onNickQuit|a|gone"});
    // The order of the arguments is the kicked nick, the channel, the one who kicked, and the
    // comment.
    row("kick", ":op!u@h KICK #c a :too loud", {"onNickKick|a|#c|op|too loud"});
    row("kick without comment", ":op!u@h KICK #c a", {"onNickKick|a|#c|op|"});
    row("nick change", ":a!u@h NICK :b", {"onNickChanged|a|b"});
    row("host change", ":a!u@h CHGHOST newuser new.host", {"onHostChanged|a|newuser|new.host"});
    row("topic", ":a!u@h TOPIC #c :new: topic", {"onTopicChanged|new: topic|#c|a"});
    row("invite", ":a!u@h INVITE me :#c", {"onNickInvite|a|#c"});
    row("channel mode", ":op!u@h MODE #c +ov a b", {"onChanMode|op|#c|+ov|a b"});
    row("channel mode without parameters", ":op!u@h MODE #c +nt", {"onChanMode|op|#c|+nt|"});
    // A change of sign starts a new event, and the parameters are dealt out in order: "+o" takes
    // a, "-v" takes b.
    row("mode with both signs", ":op!u@h MODE #c +o-v a b", {"onChanMode|op|#c|+o|a", "onChanMode|op|#c|-v|b"});
    row("mode set by the server", ":srv MODE #c +o a", {"onChanMode|srv|#c|+o|a"});
    // The target is a nick and not a channel, so this becomes server text instead of onChanMode.
    row("user mode", ":me MODE me :+i", {"onServerMessage|me MODE me +i"});
    row("channel message", ":a!u@h PRIVMSG #c :hi there", {"onChanMsg|a|#c|hi there"});
    row("message to an & channel", ":a!u@h PRIVMSG &local :hi", {"onChanMsg|a|&local|hi"});
    // ACTION is the one CTCP form in this table that stays an ordinary message, with both \001
    // markers left in the text.
    row("channel action", ":a!u@h PRIVMSG #c :\001ACTION waves\001", {"onChanMsg|a|#c|\001ACTION waves\001"});
    row("private message", ":a!u@h PRIVMSG me :hi", {"onPrivMsg|a|hi"});
    // Only the opening marker is removed. The closing \001 stays on whatever comes last: on the
    // command here, on the arguments in the next row. Handlers of onCTCP have to expect it.
    row("CTCP without arguments", ":a!u@h PRIVMSG me :\001VERSION\001", {"onCTCP|a|VERSION\001|"});
    row("CTCP with arguments", ":a!u@h PRIVMSG me :\001PING 123 456\001", {"onCTCP|a|PING|123 456\001"});
    row("CTCP without closing marker", ":a!u@h PRIVMSG me :\001TIME", {"onCTCP|a|TIME|"});
    // The event does not carry the channel, so it looks the same as a query sent in private.
    row("CTCP to a channel", ":a!u@h PRIVMSG #c :\001VERSION\001", {"onCTCP|a|VERSION\001|"});
    row("lone marker", ":a!u@h PRIVMSG me :\001", {"onCTCP|a||"});
    row("notice", ":a!u@h NOTICE me :note", {"onNotice|a|note"});
    row("notice from the server", ":srv NOTICE * :*** Looking up", {"onNotice|srv|*** Looking up"});
    row("notice without prefix", "NOTICE AUTH :*** hello", {"onNotice|127.0.0.1|*** hello"});
    // In a notice both markers are stripped, unlike in a CTCP query.
    row("CTCP reply", ":a!u@h NOTICE me :\001VERSION Other 1.0\001", {"onNotice|a|VERSION Other 1.0"});
    row("tags are ignored", "@time=2026-01-01T00:00:00Z;x=a\\sb :a!u@h PRIVMSG me :tagged", {"onPrivMsg|a|tagged"});
    row("unknown command", ":srv WALLOPS :careful", {"onServerMessage|srv WALLOPS careful"});
    row("lower-case command", ":a!u@h privmsg me :hi", {"onPrivMsg|a|hi"});
    // ERROR raises no event of its own; closedBeforeWelcome shows its text being used as the
    // reason for the failure.
    row("ERROR alone", "ERROR :Closing soon", {});
    row("PONG", ":srv PONG srv :me", {"onServerMessage|srv PONG srv me"});
    row("empty lines", "\r\n\n  \r\n", {});
    // Missing parameters arrive as empty strings: no nick, no channel, a as the one who kicked, no
    // comment. The line is not dropped.
    row("missing parameters", ":a!u@h KICK", {"onNickKick|||a|"});
    // Bytes that are not valid UTF-8 are read as Latin-1, so 0xff becomes U+00FF. Of the three
    // colons the first marks the trailing text and is removed, which leaves two.
    row("garbage", "\xff\xfe\x01 ::: @@", {"onServerMessage|\u00ff\u00fe\u0001 :: @@"});
}

void TestIrcEngineLines::lineToEvents()
{
    QFETCH(QByteArray, line);
    FakeSession session;
    QVERIFY(session.start());
    // Rows may hold several lines or end their own line; a line end is added only where there is
    // none, as the sentinel would otherwise be glued to the row's last line.
    if (!line.endsWith('\n'))
        line += "\r\n";
    QTEST(session.eventsFor(line), "events");
}

// Messages, notices and CTCP queries (a DCC offer among them) of an ignored sender are dropped;
// other senders and other commands of the ignored one still come through.
void TestIrcEngineLines::ignoredSendersRaiseNothing()
{
    FakeSession session;
    // The first mask matches by nick and the second by host. "PEST" below is caught by the
    // lower-case mask, and x is caught by its host alone.
    session.engine->setIgnoreMasks({QStringLiteral("pest!*@*"), QStringLiteral("*!*@bad.example")});
    QVERIFY(session.start());
    QCOMPARE(session.eventsFor(":pest!u@h PRIVMSG me :hi\r\n"
                               ":PEST!u@h NOTICE me :hi\r\n"
                               ":x!u@bad.example PRIVMSG #c :hi\r\n"
                               ":pest!u@h PRIVMSG me :\001DCC SEND f 2130706433 5000 10\001\r\n"
                               ":friend!u@good.example PRIVMSG me :hello\r\n"
                               ":pest!u@h JOIN #c\r\n"),
             (QStringList{"onPrivMsg|friend|hello", "onNickJoin|pest|#c"}));
}

void TestIrcEngineLines::hostsOfNicksAreKnown()
{
    FakeSession session;
    QVERIFY(session.start());
    // The returned events do not matter here; the call is used because it comes back only after
    // the lines have been processed.
    session.eventsFor(":bob!~b@host.example PRIVMSG me :hi\r\n:srv 311 me carol ~c carol.example * :Carol\r\n"
                      ":bob!~b@host.example NICK :robert\r\n");
    // The rename carries the host over to the new nick and clears the old one, and the lookup
    // ignores case.
    QCOMPARE(session.engine->userHostOf(QStringLiteral("ROBERT")), QStringLiteral("~b@host.example"));
    QCOMPARE(session.engine->userHostOf(QStringLiteral("bob")), QString());
    // carol had sent nothing yet, so this host can only have come from the 311 reply.
    QCOMPARE(session.engine->userHostOf(QStringLiteral("carol")), QStringLiteral("~c@carol.example"));
    session.eventsFor(":carol!~c@carol.example QUIT :bye\r\n");
    QCOMPARE(session.engine->userHostOf(QStringLiteral("carol")), QString());

    // What a line's prefix says wins again after another way changed it: a whois, a rename, a
    // quit, or the nick coming from another host; the other users' hosts stay as they were.
    session.eventsFor(":dave!~d@one.example PRIVMSG me :a\r\n:erin!~e@erin.example PRIVMSG me :b\r\n"
                      ":srv 311 me dave ~d two.example * :Dave\r\n");
    QCOMPARE(session.engine->userHostOf(QStringLiteral("dave")), QStringLiteral("~d@two.example"));
    // The same prefix as dave's first line. Skipping a prefix merely because it was seen before
    // would leave the whois value in place.
    session.eventsFor(":dave!~d@one.example PRIVMSG me :c\r\n");
    QCOMPARE(session.engine->userHostOf(QStringLiteral("dave")), QStringLiteral("~d@one.example"));
    session.eventsFor(":dave!~d@three.example PRIVMSG me :d\r\n:dave!~d@one.example PRIVMSG me :e\r\n");
    QCOMPARE(session.engine->userHostOf(QStringLiteral("dave")), QStringLiteral("~d@one.example"));
    // After dave has become david, another user takes the free nick. The two entries must stay
    // apart: dave gets the newcomer's host and david keeps his own.
    session.eventsFor(":dave!~d@one.example NICK :david\r\n:dave!x@else.example PRIVMSG me :f\r\n"
                      ":david!~d@one.example PRIVMSG me :g\r\n");
    QCOMPARE(session.engine->userHostOf(QStringLiteral("dave")), QStringLiteral("x@else.example"));
    QCOMPARE(session.engine->userHostOf(QStringLiteral("david")), QStringLiteral("~d@one.example"));
    // The quit clears the entry, so the identical prefix that follows has to fill it again.
    session.eventsFor(":david!~d@one.example QUIT :bye\r\n:david!~d@one.example PRIVMSG me :back\r\n");
    QCOMPARE(session.engine->userHostOf(QStringLiteral("david")), QStringLiteral("~d@one.example"));
    QCOMPARE(session.engine->userHostOf(QStringLiteral("erin")), QStringLiteral("~e@erin.example"));
}

void TestIrcEngineLines::maskMatching_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("exact, other case") << "Bob!U@Host" << "bob!u@host" << true;
    QTest::newRow("star at the end") << "bob!*" << "bob!u@host" << true;
    QTest::newRow("star in the middle") << "*!*@*.example" << "a!b@c.d.example" << true;
    // After the first "a" at index 1, the second star cannot stop at once: it has to grow over
    // "xa" before "b" matches the last letter.
    QTest::newRow("star needs backtracking") << "*a*b" << "xaxab" << true;
    QTest::newRow("question mark") << "b?b!*@*" << "bub!u@h" << true;
    // The "?" uses up the "!", so the mask's own "!" then meets "u" and fails. A question mark
    // never stands for nothing.
    QTest::newRow("question mark needs one") << "bob?!*@*" << "bob!u@h" << false;
    QTest::newRow("longer nick") << "bob!*@*" << "bobby!u@h" << false;
    QTest::newRow("other host") << "*!*@a.example" << "x!y@b.example" << false;
}

void TestIrcEngineLines::maskMatching()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QTEST(IrcMask::matches(mask, text), "matches");
}

void TestIrcEngineLines::pingAnsweredAtOnce()
{
    FakeSession session;
    // Set before connecting, with a budget of one and a period far longer than the test, so the
    // second message below stays queued throughout.
    session.engine->setFloodControl(1, 60000);
    QVERIFY(session.start());
    session.engine->SendData(QStringLiteral("PRIVMSG x :takes the only token\r\nPRIVMSG x :waits in the queue\r\n"));
    QVERIFY(session.fake.waitForReceived("takes the only token"));
    // The empty list shows that a PING is answered without raising an event.
    QCOMPARE(session.eventsFor("PING :token 1\r\n"), QStringList());
    QVERIFY(session.fake.waitForReceived("PONG :token 1\r\n"));
    // The PONG has reached the server while the earlier message has not, so the answer went past
    // the flood queue instead of through it.
    QVERIFY(!session.fake.received().contains("waits in the queue"));
}

void TestIrcEngineLines::modeRunsFollowServerFeatures()
{
    FakeSession session;
    QVERIFY(session.start());
    // PREFIX lists the modes that take a nick. The four CHANMODES groups are: lists, always with a
    // parameter, with a parameter only when set, and never with one.
    session.eventsFor(":srv 005 me PREFIX=(qov)~@+ CHANMODES=b,k,l,imnpst :are supported\r\n");
    // "o" takes a and "l" takes 5 since it is being set; then "b" takes the mask and "k" the key.
    // Runs are cut where the sign changes, so there are three events.
    QCOMPARE(session.eventsFor(":op!u@h MODE #c +ol-b+k a 5 x!*@* key\r\n"),
             (QStringList{"onChanMode|op|#c|+ol|a 5", "onChanMode|op|#c|-b|x!*@*", "onChanMode|op|#c|+k|key"}));
    // Removing "l" takes no parameter, so a is left for "q", which counts as a nick mode only
    // because of the PREFIX sent above.
    QCOMPARE(session.eventsFor(":op!u@h MODE #c -l+q-m a\r\n"),
             (QStringList{"onChanMode|op|#c|-l|", "onChanMode|op|#c|+q|a", "onChanMode|op|#c|-m|"}));
    QCOMPARE(session.eventsFor(":op!u@h MODE #c +o-v a\r\n"),   // a parameter missing
             (QStringList{"onChanMode|op|#c|+o|a", "onChanMode|op|#c|-v|"}));
}

// Lines arrive cut anywhere, longer than 512 bytes, and in UTF-8 or Latin-1 line by line.
void TestIrcEngineLines::splitLongAndMixedLines()
{
    FakeSession session;
    QVERIFY(session.start());
    const QByteArray longText(3000, 'x');
    // The first café uses the single byte 0xe9, which is not valid UTF-8 here, the second uses
    // valid UTF-8. The encoding is therefore decided per line and not once for the session. The
    // last line ends in a bare "\n", which must be enough.
    const QByteArray bytes = Welcome + ":a!u@h PRIVMSG me :" + longText + "\r\n"
                             + ":a!u@h PRIVMSG me :caf\xe9\r\n:a!u@h PRIVMSG me :caf\xc3\xa9 \xe2\x82\xac\n";
    const qsizetype from = session.log.events.size();
    for (const char byte : bytes) {
        session.fake.send(QByteArray(1, byte));
        // Lets the engine read between bytes, so that cuts fall inside the "\r\n" pair and inside
        // multi-byte characters as well.
        QCoreApplication::processEvents();
    }
    QVERIFY(!session.log.waitFor(QStringLiteral("onPrivMsg|a|caf\u00e9 \u20ac")).isEmpty());
    QCOMPARE(session.log.events.mid(from),
             (QStringList{"onServerMessage|Welcome to the test", "onPrivMsg|a|" + QString::fromLatin1(longText),
                          QStringLiteral("onPrivMsg|a|caf\u00e9"), QStringLiteral("onPrivMsg|a|caf\u00e9 \u20ac")}));
}

// A server that never ends its line cannot make the session's buffer grow without bound: the
// line is dropped and the session goes on with the next one.
void TestIrcEngineLines::endlessLineIsDropped()
{
    FakeSession session;
    QVERIFY(session.start());
    const QByteArray chunk(64 * 1024, 'z');
    const qsizetype from = session.log.events.size();
    session.fake.send(":a!u@h PRIVMSG me :");
    for (int i = 0; i < 16; ++i) {   // 1 MiB without a line end
        session.fake.send(chunk);
        // Runs the event loop so the engine takes in the data chunk by chunk, instead of the whole
        // of it piling up on the sending side.
        QTest::qWait(5);
    }
    // The first "\r\n" only ends the oversized line; the message after it is the first one that
    // may be seen.
    session.fake.send("\r\n:a!u@h PRIVMSG me :after\r\n");
    QVERIFY(!session.log.waitFor(QStringLiteral("onPrivMsg|a|after")).isEmpty());
    // The complete list is compared, so a leftover piece of the dropped line showing up as an
    // event would fail here.
    QCOMPARE(session.log.events.mid(from), QStringList{"onPrivMsg|a|after"});
}

// A burst far larger than the socket may hold and than one slice handles, with the connection
// closed right behind it: every line comes, in order, with the event loop running between
// slices, and the end of the connection only after the last line.
void TestIrcEngineLines::burstThenCloseKeepsEveryLineInOrder()
{
    FakeSession session;
    QVERIFY(session.start());
    constexpr int Lines = 100000;
    QByteArray burst;
    for (int i = 0; i < Lines; ++i)
        burst += ":a!u@h PRIVMSG #c :line " + QByteArray::number(i) + "\r\n";
    const qsizetype from = session.log.events.size();
    int loopPasses = 0;
    QTimer pass;
    // A timer with interval 0 fires whenever the event loop comes round, so the counter shows
    // whether the loop got to run while the burst was being handled.
    connect(&pass, &QTimer::timeout, this, [&] { ++loopPasses; });
    pass.start(0);
    session.fake.send(burst);
    session.fake.closeClient();
    // Waits for the very last event, with a longer limit because of the number of lines.
    QVERIFY(!session.log.waitFor(QStringLiteral("onDisconnect|"), 60000).isEmpty());
    const QStringList events = session.log.events.mid(from);
    // One event per line, plus the "Connection closed" message and onDisconnect checked below.
    QCOMPARE(events.size(), Lines + 2);
    for (int i = 0; i < Lines; ++i)
        QCOMPARE(events.at(i), QStringLiteral("onChanMsg|a|#c|line %1").arg(i));
    QCOMPARE(events.at(Lines), QStringLiteral("onServerMessage|Connection closed by 127.0.0.1:%1").arg(session.fake.port()));
    QCOMPARE(events.at(Lines + 1), QStringLiteral("onDisconnect|127.0.0.1"));
    QVERIFY(loopPasses > 1);
}

// Refused during registration: the attempt failed, with the server's reason.
void TestIrcEngineLines::closedBeforeWelcome()
{
    FakeSession session;
    // Without the 001 the session is connected but not registered, which is what turns the close
    // into onConnectFailed.
    QVERIFY(session.start(false));
    session.fake.send("ERROR :Closing Link: me (Banned)\r\n");
    session.fake.closeClient();
    QVERIFY(!session.log.waitFor(QStringLiteral("onDisconnect|")).isEmpty());
    // Compared from the start of the log: onDisconnect still follows the failure, and neither the
    // ERROR line nor the close adds a server message.
    QCOMPARE(session.log.events, (QStringList{"onConnect|127.0.0.1",
                                              "onConnectFailed|Closed by the server: Closing Link: me (Banned)",
                                              "onDisconnect|127.0.0.1"}));
}

void TestIrcEngineLines::releasedFromItsOwnHandler()
{
    FakeSession session;
    QVERIFY(session.start());
    // Becomes null when the engine is deleted. session.engine keeps its old address, so after the
    // handler has run only this pointer may be asked.
    QPointer<IrcEngine> engine = session.engine;
    int raised = 0;
    // The handler runs inside the engine's own signal, so once it returns the engine must not
    // touch its members or go on to the next line. The captured locals outlive the waits below.
    connect(engine, &IrcEngine::onPrivMsg, this, [&] {
        ++raised;
        // Taken off the router while the object still exists, mirroring the Register() call in
        // FakeSession.
        session.router.Unregister(engine, SocketRouter::SocketMessage);
        delete engine.data();
    });
    // Three lines in one send, so that more are likely to be waiting when the first one deletes
    // the engine.
    session.fake.send(":a!u@h PRIVMSG me :one\r\n:a!u@h PRIVMSG me :two\r\n:a!u@h PRIVMSG me :three\r\n");
    QVERIFY(QTest::qWaitFor([&] { return engine.isNull(); }));
    // Whatever the deleted session left queued (its other two lines) would run within this.
    QTest::qWait(100);
    QCOMPARE(raised, 1);
}

void TestIrcEngineLines::unregisteredGetsNothing()
{
    FakeSession session;
    QVERIFY(session.start());
    // Unregistered while connected, after a successful start, so the silence that follows comes
    // from this call and not from a session that never worked.
    session.router.Unregister(session.engine, SocketRouter::SocketMessage);
    const qsizetype from = session.log.events.size();
    session.fake.send(":a!u@h PRIVMSG me :unseen\r\n");
    session.fake.closeClient();
    // An unregistered session hears of neither, so nothing marks the end: a bounded wait.
    QTest::qWait(300);
    // Neither the message nor the close, which would otherwise log onDisconnect, may have added an
    // entry.
    QCOMPARE(session.log.events.size(), from);
}

// Runs the tests on a QCoreApplication, with no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestIrcEngineLines)
#include "tst_ircengine_lines.moc"
