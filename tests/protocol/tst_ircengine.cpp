// The IRC session against a real ngircd: registration, channel life, messages, CTCP, operator
// actions, the end of a connection, held events and failed attempts.
#include "protocol/IrcEngine.h"
#include "tests/protocol/IrcEventLog.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RequireServer.h"
#include "tests/support/RawIrcClient.h"

#include <QTcpServer>
#include <QTest>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Drives the IRC engine against real servers and compares the events it raises, as lines of text,
// with what the protocol exchange should give. A session sends commands, raw clients play the
// other people, and each wait for an event also paces the test, so a step starts once the server
// has dealt with the one before. Most tests share two servers started once; those that stop a
// server or need short timeouts start their own. The failure tests use a port nobody listens on or
// a listener whose queue is full.
QString uniqueNick(const char *stem)
{
    // One counter serves all stems, so the names run e1, p2, e3 and no two tests on a shared
    // server compete for a nick.
    static int counter = 0;
    return QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(++counter);
}

// One session registered with its own router, set up the way the client does it.
struct Session {
    // The default nick is worked out anew at each call, so sessions made without a nick still
    // differ.
    explicit Session(const NgircdServer &server, const QString &nick = uniqueNick("e"))
        : Session(server.host(), server.port(), nick)
    {
    }
    // Takes a bare address, so that a session can also be aimed at a place where no server
    // answers.
    Session(const QString &host, int port, const QString &nick)
    {
        engine.setHWnd(1);
        router.Register(&engine, SocketRouter::SocketMessage);
        // Zero leaves the address open; once connected, the engine reports the real one, which
        // connectsAndRegisters() checks.
        engine.setLocalAddress(0);
        engine.setServerPort(port);
        engine.setServerName(host);
        engine.setNickName(nick);
        engine.setRealName(QStringLiteral("Real ") + nick);
        engine.setUsername(QStringLiteral("u") + nick);
        engine.setFloodControl(50, 50);   // tests send quickly; the flood test sets its own
    }
    bool connectAndWelcome()
    {
        engine.Connect();
        // This event ends registration whether the server has a message of the day or not, so the
        // same wait suits both servers.
        return !log.waitFor(QStringLiteral("onEndMOTD")).isEmpty();
    }
    bool join(const QString &channel)
    {
        engine.SendData(QStringLiteral("JOIN %1\r\n").arg(channel));
        // Waits for the member list, which follows the join itself; a true result means that the
        // server has let us in and named the members.
        return !log.waitFor(QStringLiteral("onBeginNickList|%1|").arg(channel)).isEmpty();
    }
    QString nick() const { return engine.nickName(); }

    // The order matters: the log attaches to a finished engine, and on destruction the log goes
    // first, then the engine, then the router.
    SocketRouter router;
    IrcEngine engine;
    IrcEventLog log{&engine};
};

// Gives null when registration fails. The test macros return from the function they stand in
// without a value, so the check is left to the caller.
std::unique_ptr<RawIrcClient> peerOn(const NgircdServer &server, const QString &nick = uniqueNick("p"))
{
    auto peer = std::make_unique<RawIrcClient>();
    if (!peer->connectAndRegister(server.host(), server.port(), nick))
        return nullptr;
    return peer;
}

// `nick` has to be the peer's current nick, as it is part of the reply looked for: for p2 and
// #room the pattern is ` 366 p2 \#room `. The backslash covers the first character of the channel
// alone, so the rest of the name must hold no pattern characters. 366 ends the member list, so the
// join is complete.
bool peerJoin(RawIrcClient &peer, const QString &nick, const QString &channel)
{
    peer.send(QStringLiteral("JOIN %1").arg(channel).toUtf8());
    return !peer.waitFor(QRegularExpression(QStringLiteral(" 366 %1 \\%2 ").arg(nick, channel))).isEmpty();
}

int freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes on return, which leaves a port where
    // connections are refused.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A listening socket whose accept queue is full: further connection attempts hang.
class FullListener
{
public:
    FullListener()
    {
        // A plain socket, because QTcpServer would accept the connections itself and keep emptying
        // the queue that has to stay full.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port in `address` is still zero, so the system picks one. If either call fails,
        // port() stays 0.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(m_fd, 0) != 0)
            return;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size);
        // The system hands the port back in network byte order.
        m_port = ntohs(address.sin_port);
        // A backlog of 0 can still admit a connection, hence several fillers. connectToHost()
        // returns at once; the attempts proceed while the wait below runs the event loop.
        for (auto &filler : m_fillers) {
            filler = std::make_unique<QTcpSocket>();
            filler->connectToHost(QHostAddress::LocalHost, quint16(m_port));
        }
        // The fillers take the backlog of the listen queue; nothing signals that the kernel queued them.
        QTest::qWait(200);
    }
    // Runs before the fillers are destroyed, so the queue stays full for as long as the listener
    // exists.
    ~FullListener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    // Kept as members because a filler that went away could free its place in the queue.
    std::unique_ptr<QTcpSocket> m_fillers[3];
};

} // namespace

// Qt Test runs the slots in the order declared here, initTestCase() first; a slot ending in _data
// supplies the rows for the test it is named after.
class TestIrcEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void connectsAndRegisters();
    void endOfMotd_data();
    void endOfMotd();
    void channelAndPrivateMessages();
    void ctcpQueries_data();
    void ctcpQueries();
    void isonReply();
    void nickInUse();
    void operatorActions();
    void inviteNickChangeAndQuit();
    void queuedLinesAndQuitReachServerOnDisconnect();
    void serverGoesAway();
    void serverClosesAfterQuit();
    void heldEventsWhilePingIsAnswered();
    void failedAttempts_data();
    void failedAttempts();
    void retriesBeforeGivingUp();

private:
    std::unique_ptr<NgircdServer> m_server;       // with a message of the day
    std::unique_ptr<NgircdServer> m_plainServer;  // without one
};

void TestIrcEngine::initTestCase()
{
    REQUIRE_SERVER(NgircdServer);
    m_server = std::make_unique<NgircdServer>(NgircdServer::Options{.motd = QStringLiteral("Tests only")});
    // A failure here keeps the tests from running at all, so they need not check the server
    // pointers.
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    m_plainServer = std::make_unique<NgircdServer>();
    QVERIFY2(m_plainServer->start(), qPrintable(m_plainServer->errorString()));
}

void TestIrcEngine::connectsAndRegisters()
{
    Session session(*m_server);
    QVERIFY(session.connectAndWelcome());
    // Nothing may be reported before the connection itself.
    QCOMPARE(session.log.events.first(), QStringLiteral("onConnect|127.0.0.1"));
    QCOMPARE(session.engine.localAddress(), 0x7f000001u);
    QVERIFY(session.engine.localPort() != 0);
    QCOMPARE(int(session.engine.peerPort()), m_server->port());
    QVERIFY(!session.log.contains(QStringLiteral("onError")));
    QVERIFY(!session.log.contains(QStringLiteral("onConnectFailed")));

    // The server knows us by the nick, user name and real name we were given.
    const QString peerNick = uniqueNick("p");
    auto peer = peerOn(*m_server, peerNick);
    QVERIFY(peer);
    peer->send("WHOIS " + session.nick().toUtf8());
    // A 311 reply names the one who asked first and the one asked about second.
    const QString whois = peer->waitFor(QRegularExpression(QStringLiteral(" 311 %1 %2 ").arg(peerNick, session.nick())));
    // The server puts the tilde before a user name that no ident reply has confirmed.
    QVERIFY2(whois.contains(QStringLiteral(" ~u%1 ").arg(session.nick())), qPrintable(whois));
    QVERIFY2(whois.endsWith(QStringLiteral(":Real %1").arg(session.nick())), qPrintable(whois));
}

void TestIrcEngine::endOfMotd_data()
{
    QTest::addColumn<bool>("withMotd");
    QTest::newRow("message of the day (376)") << true;
    QTest::newRow("none (422)") << false;
}

void TestIrcEngine::endOfMotd()
{
    QFETCH(bool, withMotd);
    // Both choices are existing objects, so the session gets a reference to one of the servers and
    // no copy is made.
    Session session(withMotd ? *m_server : *m_plainServer);
    QVERIFY(session.connectAndWelcome());
    if (withMotd) {
        QVERIFY(session.log.contains(QStringLiteral("onServerMessage|- Tests only")));
        QVERIFY(!session.log.contains(QStringLiteral("onError")));
    } else {
        // The entry is sure to exist, since connectAndWelcome() waited for it; without that, the
        // index before it would be invalid.
        const qsizetype end = session.log.events.indexOf(QStringLiteral("onEndMOTD"));
        QCOMPARE(session.log.events.at(end - 1), QStringLiteral("onError|422|MOTD file is missing"));
    }
}

void TestIrcEngine::channelAndPrivateMessages()
{
    Session session(*m_plainServer);
    QVERIFY(session.connectAndWelcome());
    const QString me = session.nick(), peerNick = uniqueNick("p");
    auto peer = peerOn(*m_plainServer, peerNick);
    QVERIFY(peer);

    // Sent by hand instead of through join(), which waits for the member list and would pass over
    // the join event checked here.
    session.engine.SendData(QStringLiteral("JOIN #room\r\n"));
    QVERIFY(!session.log.waitFor(QStringLiteral("onNickJoin|%1|#room").arg(me)).isEmpty());
    // Whoever opens a channel becomes its operator, shown by the @.
    QCOMPARE(session.log.waitFor(QStringLiteral("onBeginNickList|")), QStringLiteral("onBeginNickList|#room|@%1").arg(me));

    QVERIFY(peerJoin(*peer, peerNick, QStringLiteral("#room")));
    // The peer has to be seen in the channel before NAMES is asked, or the list could lack it.
    QVERIFY(!session.log.waitFor(QStringLiteral("onNickJoin|%1|#room").arg(peerNick)).isEmpty());
    session.engine.SendData(QStringLiteral("NAMES #room\r\n"));
    const QString names = session.log.waitFor(QStringLiteral("onBeginNickList|#room|"));
    // Field 2 onwards is the list: `onBeginNickList|#room|@e5 p6` gives `@e5 p6`. The server may
    // list members in any order, so they are sorted; @ comes before letters, which puts our own
    // nick first.
    QStringList members = names.section(QLatin1Char('|'), 2).split(QLatin1Char(' '));
    members.sort();
    QCOMPARE(members, (QStringList{QStringLiteral("@") + me, peerNick}));

    // The text after the first colon is taken as it is: double blanks and later colons must
    // survive.
    peer->send("PRIVMSG #room :hello  there : colon");
    QCOMPARE(session.log.waitFor(QStringLiteral("onChanMsg|")),
             QStringLiteral("onChanMsg|%1|#room|hello  there : colon").arg(peerNick));
    // In a channel an action stays a message and keeps its \001 marks. A private one is reported
    // as CTCP instead, as ctcpQueries() shows.
    peer->send("PRIVMSG #room :\001ACTION waves\001");
    QCOMPARE(session.log.waitFor(QStringLiteral("onChanMsg|")),
             QStringLiteral("onChanMsg|%1|#room|\001ACTION waves\001").arg(peerNick));
    peer->send("PRIVMSG " + me.toUtf8() + " :psst");
    QCOMPARE(session.log.waitFor(QStringLiteral("onPrivMsg|")), QStringLiteral("onPrivMsg|%1|psst").arg(peerNick));
    peer->send("PRIVMSG " + me.toUtf8() + " :caf\xe9");   // not UTF-8: read as Latin-1
    QCOMPARE(session.log.waitFor(QStringLiteral("onPrivMsg|")), QStringLiteral("onPrivMsg|%1|caf\u00e9").arg(peerNick));
    peer->send("NOTICE " + me.toUtf8() + " :a note");
    QCOMPARE(session.log.waitFor(QStringLiteral("onNotice|")), QStringLiteral("onNotice|%1|a note").arg(peerNick));
    // Here the marks are removed, unlike in the action above.
    peer->send("NOTICE " + me.toUtf8() + " :\001VERSION Other 1.0\001");   // a CTCP reply
    QCOMPARE(session.log.waitFor(QStringLiteral("onNotice|")),
             QStringLiteral("onNotice|%1|VERSION Other 1.0").arg(peerNick));

    session.engine.SendData(QStringLiteral("PRIVMSG #room :gr\u00fc\u00dfe from me\r\n"));
    // The pattern is anchored at both ends, so text added or cut off by the engine would show.
    QVERIFY(!peer->waitFor(QRegularExpression(QStringLiteral("^:%1!\\S+ PRIVMSG #room :gr\u00fc\u00dfe from me$").arg(me))).isEmpty());

    peer->send("PART #room :bye");
    QVERIFY(!session.log.waitFor(QStringLiteral("onNickPart|%1|#room").arg(peerNick)).isEmpty());
    session.engine.SendData(QStringLiteral("PART #room\r\n"));
    // Our own departure is reported in the same form as that of others.
    QVERIFY(!session.log.waitFor(QStringLiteral("onNickPart|%1|#room").arg(me)).isEmpty());
}

void TestIrcEngine::ctcpQueries_data()
{
    QTest::addColumn<QString>("target");   // empty: to us
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("extras");
    // The closing \001 stays on whichever part comes last: on the command when there are no
    // arguments, otherwise on the extras. `\001PING 1234567890\001` thus gives `PING` and
    // `1234567890\001`.
    QTest::newRow("without arguments") << "" << QByteArray("\001VERSION\001") << "VERSION\001" << "";
    QTest::newRow("with arguments") << "" << QByteArray("\001PING 1234567890\001") << "PING" << "1234567890\001";
    // The words after DCC arrive as one string, not split up; whoever handles the offer has to
    // take them apart.
    QTest::newRow("DCC offer") << "" << QByteArray("\001DCC CHAT chat 2130706433 5000\001") << "DCC"
                               << "CHAT chat 2130706433 5000\001";
    // The expected entry is the same as for a private query: the event does not tell which channel
    // it was sent to.
    QTest::newRow("to a channel") << "#ctcp" << QByteArray("\001TIME\001") << "TIME\001" << "";
    QTest::newRow("private action") << "" << QByteArray("\001ACTION waves\001") << "ACTION" << "waves\001";
}

void TestIrcEngine::ctcpQueries()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, text);
    Session session(*m_plainServer);
    QVERIFY(session.connectAndWelcome());
    const QString peerNick = uniqueNick("p");
    auto peer = peerOn(*m_plainServer, peerNick);
    QVERIFY(peer);
    // Both must be in the channel, the peer to send there and the session to receive.
    if (!target.isEmpty()) {
        QVERIFY(session.join(target));
        QVERIFY(peerJoin(*peer, peerNick, target));
    }
    peer->send("PRIVMSG " + (target.isEmpty() ? session.nick() : target).toUtf8() + " :" + text);
    QFETCH(QString, command);
    QFETCH(QString, extras);
    QCOMPARE(session.log.waitFor(QStringLiteral("onCTCP|")), QStringLiteral("onCTCP|%1|%2|%3").arg(peerNick, command, extras));
    // A query must be reported once, not a second time as an ordinary message.
    QVERIFY(!session.log.contains(QStringLiteral("onChanMsg")));
    QVERIFY(!session.log.contains(QStringLiteral("onPrivMsg")));
}

void TestIrcEngine::isonReply()
{
    Session session(*m_plainServer);
    QVERIFY(session.connectAndWelcome());
    const QString peerNick = uniqueNick("p");
    auto peer = peerOn(*m_plainServer, peerNick);
    QVERIFY(peer);
    // The reply names those who are online, so nobodyhere drops out.
    session.engine.SendData(QStringLiteral("ISON nobodyhere %1\r\n").arg(peerNick));
    QCOMPARE(session.log.waitFor(QStringLiteral("onNotifyNicks|")), QStringLiteral("onNotifyNicks|") + peerNick);
    session.engine.SendData(QStringLiteral("ISON nobodyhere\r\n"));
    // With nobody online the event still comes, with an empty list; that is how a client learns
    // that the last one has left.
    QCOMPARE(session.log.waitFor(QStringLiteral("onNotifyNicks|")), QStringLiteral("onNotifyNicks|"));
}

void TestIrcEngine::nickInUse()
{
    const QString taken = uniqueNick("t");
    auto holder = peerOn(*m_plainServer, taken);
    QVERIFY(holder);
    Session session(*m_plainServer, taken);
    // Not connectAndWelcome(): while the nick is refused there is no welcome to wait for.
    session.engine.Connect();
    QCOMPARE(session.log.waitFor(QStringLiteral("onError|")),
             QStringLiteral("onError|433|%1 Nickname already in use").arg(taken));
    const QString other = uniqueNick("o");
    // The refusal leaves the connection open, so a new nick on the same connection is enough to
    // finish registration.
    session.engine.SendData(QStringLiteral("NICK :%1\r\n").arg(other));
    QVERIFY(!session.log.waitFor(QStringLiteral("onEndMOTD")).isEmpty());
}

void TestIrcEngine::operatorActions()
{
    Session session(*m_plainServer);
    QVERIFY(session.connectAndWelcome());
    QVERIFY(session.join(QStringLiteral("#ops")));   // first in: operator
    const QString me = session.nick(), peerNick = uniqueNick("p");
    auto peer = peerOn(*m_plainServer, peerNick);
    QVERIFY(peer);
    QVERIFY(peerJoin(*peer, peerNick, QStringLiteral("#ops")));

    session.engine.SendData(QStringLiteral("MODE #ops +o %1\r\n").arg(peerNick));
    QCOMPARE(session.log.waitFor(QStringLiteral("onChanMode|")), QStringLiteral("onChanMode|%1|#ops|+o|%2").arg(me, peerNick));
    session.engine.SendData(QStringLiteral("MODE #ops +kl secret 10\r\n"));
    const QString keyAndLimit = session.log.waitFor(QStringLiteral("onChanMode|"));
    // The server may give the two modes in either order, but the arguments must follow the order
    // of the letters.
    QVERIFY2(keyAndLimit == QStringLiteral("onChanMode|%1|#ops|+kl|secret 10").arg(me)
                 || keyAndLimit == QStringLiteral("onChanMode|%1|#ops|+lk|10 secret").arg(me),
             qPrintable(keyAndLimit));
    // arg() fills both places with the same nick. The change carries two signs and is reported as
    // two entries, whereas +kl above came as one.
    session.engine.SendData(QStringLiteral("MODE #ops -o+v %1 %1\r\n").arg(peerNick));
    QCOMPARE(session.log.waitFor(QStringLiteral("onChanMode|")), QStringLiteral("onChanMode|%1|#ops|-o|%2").arg(me, peerNick));
    // Waiting again for the same prefix gives the next entry, so the two changes are checked in
    // order.
    QCOMPARE(session.log.waitFor(QStringLiteral("onChanMode|")), QStringLiteral("onChanMode|%1|#ops|+v|%2").arg(me, peerNick));

    session.engine.SendData(QStringLiteral("TOPIC #ops :a new: topic\r\n"));
    QCOMPARE(session.log.waitFor(QStringLiteral("onTopicChanged|")),
             QStringLiteral("onTopicChanged|a new: topic|#ops|%1").arg(me));

    session.engine.SendData(QStringLiteral("KICK #ops %1 :behave now\r\n").arg(peerNick));
    // The one kicked comes first and the one who did it third, the reverse of the mode events.
    QCOMPARE(session.log.waitFor(QStringLiteral("onNickKick|")),
             QStringLiteral("onNickKick|%1|#ops|%2|behave now").arg(peerNick, me));

    // Not an operator any more: the refusal is an error reply.
    peer->send("JOIN #ops");   // the key keeps it out
    // 475 means a wrong or missing key. The key is the one set by +kl earlier in this test, so
    // that step has to stay before this one.
    QVERIFY(!peer->waitFor(QRegularExpression(QStringLiteral(" 475 %1 #ops ").arg(peerNick))).isEmpty());
}

void TestIrcEngine::inviteNickChangeAndQuit()
{
    Session session(*m_plainServer);
    QVERIFY(session.connectAndWelcome());
    const QString me = session.nick(), peerNick = uniqueNick("p");
    auto peer = peerOn(*m_plainServer, peerNick);
    QVERIFY(peer);
    // The peer opens the channel and is its operator, so it may invite.
    QVERIFY(peerJoin(*peer, peerNick, QStringLiteral("#inv")));
    peer->send(QStringLiteral("INVITE %1 #inv").arg(me).toUtf8());
    QCOMPARE(session.log.waitFor(QStringLiteral("onNickInvite|")), QStringLiteral("onNickInvite|%1|#inv").arg(peerNick));
    // Being in the channel is also what lets the session see the peer quit at the end.
    QVERIFY(session.join(QStringLiteral("#inv")));

    const QString renamed = uniqueNick("r");
    session.engine.SendData(QStringLiteral("NICK :%1\r\n").arg(renamed));
    // The old nick comes first, then the new one.
    QCOMPARE(session.log.waitFor(QStringLiteral("onNickChanged|")), QStringLiteral("onNickChanged|%1|%2").arg(me, renamed));

    peer->send("QUIT :gone fishing");
    // The server may quote the reason.
    QVERIFY(session.log.waitFor(QStringLiteral("onNickQuit|") + peerNick + u'|').contains(QStringLiteral("gone fishing")));
}

// Lines beyond the burst wait in the queue; Disconnect() still delivers all of them, in order,
// then the QUIT, and raises nothing.
void TestIrcEngine::queuedLinesAndQuitReachServerOnDisconnect()
{
    Session session(*m_plainServer);
    QVERIFY(session.connectAndWelcome());
    QVERIFY(session.join(QStringLiteral("#q")));
    const QString me = session.nick(), peerNick = uniqueNick("p");
    auto peer = peerOn(*m_plainServer, peerNick);
    QVERIFY(peer);
    // The peer is the witness: what it receives in the channel shows which lines have really left
    // the queue.
    QVERIFY(peerJoin(*peer, peerNick, QStringLiteral("#q")));

    session.engine.setFloodControl(3, 60000);
    for (int i = 1; i <= 8; ++i)
        session.engine.SendData(QStringLiteral("PRIVMSG #q :line %1\r\n").arg(i));
    QVERIFY(!peer->waitFor(QRegularExpression(QStringLiteral(" PRIVMSG #q :line 3$"))).isEmpty());
    // After the burst arrived: a fourth line let through would follow within this.
    QTest::qWait(300);
    QVERIFY2(!peer->received().last().endsWith(QStringLiteral("line 4")), "the burst was exceeded");

    // The QUIT joins the queue behind the five waiting lines; sent ahead of them, it would end the
    // session before they arrived.
    session.engine.SendData(QStringLiteral("QUIT :see you\r\n"));
    // Counted before the disconnect, so that any event it raises shows as a difference at the end.
    const qsizetype eventsBefore = session.log.events.size();
    session.engine.Disconnect();
    QVERIFY(!session.engine.isConnected());
    QCOMPARE(int(session.engine.localPort()), 0);
    for (int i = 4; i <= 8; ++i)
        QVERIFY2(!peer->waitFor(QRegularExpression(QStringLiteral(" PRIVMSG #q :line %1$").arg(i))).isEmpty(), qPrintable(QString::number(i)));
    // Some servers put the reason in quotation marks, so they are optional here.
    QVERIFY2(!peer->waitFor(QRegularExpression(QStringLiteral("^:%1!\\S+ QUIT :\"?see you\"?$").arg(me))).isEmpty(), qPrintable(peer->received().last()));
    // After the QUIT arrived: an event raised for the disconnect would have come by now.
    QTest::qWait(200);
    // An end that the client asked for raises no onDisconnect; compare serverGoesAway(), where it
    // does.
    QCOMPARE(session.log.events.size(), eventsBefore);
}

void TestIrcEngine::serverGoesAway()
{
    // A server of its own, because stopping a shared one would break the tests after this.
    NgircdServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Session session(server);
    QVERIFY(session.connectAndWelcome());
    server.stop();
    QVERIFY(!session.log.waitFor(QStringLiteral("onDisconnect|127.0.0.1")).isEmpty());
    const QStringList &events = session.log.events;
    // The explanation must come right before onDisconnect. Counting from the end works because
    // onDisconnect is the last entry.
    QVERIFY2(events.at(events.size() - 2).startsWith(QStringLiteral("onServerMessage|Connection ")),
             qPrintable(events.at(events.size() - 2)));
    // That event is for attempts that did not get through, not for the loss of a working
    // connection.
    QVERIFY(!session.log.contains(QStringLiteral("onConnectFailed")));
    QVERIFY(!session.engine.isConnected());
}

void TestIrcEngine::serverClosesAfterQuit()
{
    Session session(*m_plainServer);
    QVERIFY(session.connectAndWelcome());
    // Disconnect() is not called here: the server closes after the QUIT, so the engine treats it
    // as an end from the other side and does raise onDisconnect.
    session.engine.SendData(QStringLiteral("QUIT :leaving now\r\n"));
    QVERIFY(!session.log.waitFor(QStringLiteral("onDisconnect|127.0.0.1")).isEmpty());
    const QStringList &events = session.log.events;
    // The server's parting line, which quotes the reason given, is passed on to the user.
    QVERIFY2(events.at(events.size() - 2).startsWith(QStringLiteral("onServerMessage|Closed by the server: "))
                 && events.at(events.size() - 2).contains(QStringLiteral("leaving now")),
             qPrintable(events.at(events.size() - 2)));
}

// While the router holds events back (a modal question), the session still answers PING; the
// held events then arrive in order. A client that does not answer is dropped meanwhile.
void TestIrcEngine::heldEventsWhilePingIsAnswered()
{
    NgircdServer::Options quickPing;
    // Short times, so that a client that does not answer is dropped within the test's wait.
    quickPing.pingTimeout = 2;
    quickPing.pongTimeout = 2;
    NgircdServer server(quickPing);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Session session(server);
    QVERIFY(session.connectAndWelcome());
    QVERIFY(session.join(QStringLiteral("#hold")));
    const QString peerNick = uniqueNick("p");
    auto peer = peerOn(server, peerNick);
    QVERIFY(peer);
    QVERIFY(peerJoin(*peer, peerNick, QStringLiteral("#hold")));
    // The last event due before the hold has to be in, or it would be counted among the held ones.
    QVERIFY(!session.log.waitFor(QStringLiteral("onNickJoin|") + peerNick).isEmpty());
    // The yardstick: once the server has dropped this client, the session's survival can only be
    // due to its answers to PING.
    RawIrcClient silent;
    silent.setAnswersPing(false);
    QVERIFY(silent.connectAndRegister(server.host(), server.port(), uniqueNick("s")));

    session.router.HoldEvents();
    // Where the log stands when the hold begins; what comes after this index has been delivered by
    // the release.
    const qsizetype held = session.log.events.size();
    for (int i = 1; i <= 3; ++i)
        peer->send("PRIVMSG #hold :held " + QByteArray::number(i));
    QVERIFY2(silent.waitForDisconnected(30000), "the server never dropped a silent client");
    // The held session stays through more of the server's ping rounds (a round is about a second).
    QTest::qWait(3000);
    // The three messages were sent long ago, so an unchanged count shows that they are being held.
    QCOMPARE(session.log.events.size(), held);
    QVERIFY(session.engine.isConnected());

    session.router.ReleaseEvents();
    // Compared without waiting: the held events must have been delivered by the time
    // ReleaseEvents() returns.
    QCOMPARE(session.log.events.mid(held),
             (QStringList{QStringLiteral("onChanMsg|%1|#hold|held 1").arg(peerNick),
                          QStringLiteral("onChanMsg|%1|#hold|held 2").arg(peerNick),
                          QStringLiteral("onChanMsg|%1|#hold|held 3").arg(peerNick)}));
    // A round trip after the release shows that new events flow again.
    session.engine.SendData(QStringLiteral("ISON %1\r\n").arg(peerNick));
    QCOMPARE(session.log.waitFor(QStringLiteral("onNotifyNicks|")), QStringLiteral("onNotifyNicks|") + peerNick);
}

void TestIrcEngine::failedAttempts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("reason");
    // Taken once, since the row needs the same port both as the target and in the expected text.
    const int closed = freePort();
    QTest::newRow("refused") << "127.0.0.1" << closed << QStringLiteral("Connection refused by 127.0.0.1:%1").arg(closed);
    // Names ending in .invalid are reserved and do not resolve.
    QTest::newRow("unknown host") << "no-such-host.invalid" << 6667 << "Cannot find host no-such-host.invalid";
    // The port -1 is a mark: failedAttempts() replaces it with the port of a FullListener.
    QTest::newRow("timed out") << "127.0.0.1" << -1 << "Connection to 127.0.0.1 timed out";
}

void TestIrcEngine::failedAttempts()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    // Declared outside the condition so that the listener lives until the attempt has timed out.
    std::unique_ptr<FullListener> full;
    if (port < 0) {
        full = std::make_unique<FullListener>();
        port = full->port();
    }
    Session session(host, port, uniqueNick("f"));
    // A second, well inside the ten that the wait below allows.
    session.engine.setConnectTimeout(1000);
    session.engine.Connect();
    QFETCH(QString, reason);
    QCOMPARE(session.log.waitFor(QStringLiteral("onConnectFailed|"), 10000), QStringLiteral("onConnectFailed|") + reason);
    // After the failure: a second report would follow it at once.
    QTest::qWait(100);
    // The whole log is compared: without setRetries() a single failure is final, with no connect
    // event and no word of another attempt.
    QCOMPARE(session.log.events, QStringList{QStringLiteral("onConnectFailed|") + reason});
}

void TestIrcEngine::retriesBeforeGivingUp()
{
    const int closed = freePort();
    Session session(QStringLiteral("127.0.0.1"), closed, uniqueNick("f"));
    // Two retries make three attempts in all: the first two failures are announced as "trying
    // again", and the third is reported as the final one.
    session.engine.setRetries(2);
    // A short pause, so that all attempts fit into the wait below.
    session.engine.setRetryDelay(50);
    session.engine.Connect();
    const QString refused = QStringLiteral("Connection refused by 127.0.0.1:%1").arg(closed);
    QVERIFY(!session.log.waitFor(QStringLiteral("onConnectFailed|")).isEmpty());
    // The whole log again, so an extra attempt or an early onConnectFailed would show.
    QCOMPARE(session.log.events, (QStringList{QStringLiteral("onServerMessage|%1; trying again").arg(refused),
                                              QStringLiteral("onServerMessage|%1; trying again").arg(refused),
                                              QStringLiteral("onConnectFailed|") + refused}));
}

QTEST_GUILESS_MAIN(TestIrcEngine)
#include "tst_ircengine.moc"
