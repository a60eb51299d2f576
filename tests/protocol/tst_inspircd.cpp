// The IRCv3 capabilities ngircd lacks, against a real InspIRCd 3: echo-message, MONITOR,
// setname, invite-notify, chghost, labeled-response and STS.
#include "protocol/IrcEngine.h"
#include "protocol/StsPolicyStore.h"
#include "tests/protocol/IrcEventLog.h"
#include "tests/support/InspircdServer.h"
#include "tests/support/RequireServer.h"
#include "tests/support/RawIrcClient.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Runs the IRC engine against a live server and checks what it reports. A test gives commands
// through the engine; the server's answers come back as engine events, which the log keeps as text
// such as `onEchoMessage|#echo|hello back` and the test waits for by prefix. connect() has to
// succeed before join() or a command is of use, since it waits for the end of registration. One
// plain server serves the tests, except that sts() starts its own with TLS.
struct Session {
    Session(const InspircdServer &server, const QString &nick)
    {
        router.Register(&engine, SocketRouter::SocketMessage);
        engine.setServerName(server.host());
        engine.setServerPort(server.port());
        engine.setNickName(nick);
        engine.setUsername(nick);
        engine.setRealName(QStringLiteral("Tarvex tester"));
        // The tests send a handful of lines, far below a burst of 100, so flood control holds none
        // of them back.
        engine.setFloodControl(100, 10);
    }
    bool connect()
    {
        engine.Connect();
        // An empty result means that ten seconds passed without the event. Capabilities and server
        // limits are known by then, so tests may read them right after this returns true.
        return !log.waitFor(QStringLiteral("onEndMOTD"), 10000).isEmpty();
    }
    bool join(const QString &channel)
    {
        engine.SendData(QStringLiteral("JOIN %1").arg(channel));
        // Takes the nick the engine holds now, not the one asked for, so the match still works if
        // the two differ.
        return !log.waitFor(QStringLiteral("onNickJoin|%1|%2").arg(engine.currentNick(), channel)).isEmpty();
    }
    // Members are destroyed in reverse order: the log goes before the engine it listens to, and
    // the engine before the router it is registered with.
    SocketRouter router;
    IrcEngine engine;
    IrcEventLog log{&engine};
};
} // namespace

class TestInspircd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVER(InspircdServer);
        // Shared by the tests that follow. They use different nicks, so a session still being
        // closed by the server cannot block the next one with "nickname in use".
        m_server = std::make_unique<InspircdServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    void capabilitiesAndFeatures()
    {
        Session a(*m_server, QStringLiteral("tvxcaps"));
        QVERIFY(a.connect());
        for (const char *capability : {"echo-message", "setname", "invite-notify", "chghost", "labeled-response",
                                       "message-tags", "batch", "server-time"})
            QVERIFY2(a.engine.hasCapability(QLatin1String(capability)), capability);
        // The limit is announced by the server at registration; it must equal the one the server
        // was configured with.
        QCOMPARE(a.engine.monitorLimit(), InspircdServer::MonitorLimit);
    }

    void echoMessage()
    {
        Session a(*m_server, QStringLiteral("tvxecho"));
        QVERIFY(a.connect());
        QVERIFY(a.join(QStringLiteral("#echo")));
        a.engine.SendData(QStringLiteral("PRIVMSG #echo :hello back"));
        // The entry holds the target and the text but not the sender, who is the client itself.
        QCOMPARE(a.log.waitFor(QStringLiteral("onEchoMessage|")), QStringLiteral("onEchoMessage|#echo|hello back"));
    }

    // Offline when added, online when the nick comes, offline when it goes; past the server's
    // limit the client keeps the rest back.
    void monitor()
    {
        Session a(*m_server, QStringLiteral("tvxmon"));
        QVERIFY(a.connect());
        // Six nicks are offered and the server takes five: tvxpeer and m1 to m4 end up in `done`,
        // m5 in `overflow`.
        const auto change = a.engine.monitorAdd({QStringLiteral("tvxpeer"), QStringLiteral("m1"), QStringLiteral("m2"),
                                                 QStringLiteral("m3"), QStringLiteral("m4"), QStringLiteral("m5")});
        QCOMPARE(change.done.size(), InspircdServer::MonitorLimit);
        QCOMPARE(change.overflow, QStringList{"m5"});
        // Looks for the nick inside the entry, because all five watched nicks are offline and may
        // be reported together.
        QVERIFY(a.log.waitFor(QStringLiteral("onMonitorOffline|")).contains(QStringLiteral("tvxpeer")));
        // The engine kept m5 back itself, so the server had no reason to refuse anything.
        QVERIFY(!a.log.contains(QStringLiteral("onMonitorListFull|")));
        RawIrcClient peer;
        QVERIFY(peer.connectAndRegister(m_server->host(), m_server->port(), QStringLiteral("tvxpeer")));
        QCOMPARE(a.log.waitFor(QStringLiteral("onMonitorOnline|")), QStringLiteral("onMonitorOnline|tvxpeer"));
        peer.send("QUIT :bye");
        QCOMPARE(a.log.waitFor(QStringLiteral("onMonitorOffline|")), QStringLiteral("onMonitorOffline|tvxpeer"));
    }

    // Two clients in one channel: a new real name, an invite of a third, a changed host.
    void setnameInviteNotifyChghost()
    {
        Session a(*m_server, QStringLiteral("tvxa"));
        Session b(*m_server, QStringLiteral("tvxb"));
        QVERIFY(a.connect());
        QVERIFY(b.connect());
        QVERIFY(a.join(QStringLiteral("#both")));   // the first one in: operator
        QVERIFY(b.join(QStringLiteral("#both")));
        // Both sides must know of each other in the channel before the changes below, which are
        // announced to those who share one.
        QVERIFY(!a.log.waitFor(QStringLiteral("onNickJoin|tvxb|#both")).isEmpty());

        QVERIFY(b.engine.sendSetName(QStringLiteral("Renamed Tester")));
        QCOMPARE(a.log.waitFor(QStringLiteral("onRealNameChanged|")), QStringLiteral("onRealNameChanged|tvxb|Renamed Tester"));

        RawIrcClient third;
        QVERIFY(third.connectAndRegister(m_server->host(), m_server->port(), QStringLiteral("tvxthird")));
        a.engine.SendData(QStringLiteral("INVITE tvxthird #both"));
        // b neither sent nor received the invitation, so it can learn of it through invite-notify
        // alone.
        QCOMPARE(b.log.waitFor(QStringLiteral("onOtherInvited|")), QStringLiteral("onOtherInvited|tvxa|tvxthird|#both"));

        third.send(QByteArray("OPER ") + InspircdServer::Oper + ' ' + InspircdServer::OperPassword);
        // 381 confirms operator status. CHGHOST is an operator's command, so it has to wait for
        // this reply.
        QVERIFY(!third.waitFor(QRegularExpression(QStringLiteral(" 381 "))).isEmpty());
        third.send("CHGHOST tvxb changed.host.test");
        // Polls the user and host the engine stores for tvxb instead of waiting for a log entry;
        // comparing the end leaves the user name open.
        QVERIFY(QTest::qWaitFor([&] { return a.engine.userHostOf(QStringLiteral("tvxb")).endsWith(QLatin1String("@changed.host.test")); }));
    }

    void labeledWhois()
    {
        Session a(*m_server, QStringLiteral("tvxlabel"));
        QVERIFY(a.connect());
        QStringList labels;
        // The label is read inside the handler, while the reply it belongs to is being handled.
        // 311 opens the WHOIS answer and 318 ends it; numerics in between are ignored, so one
        // WHOIS gives two labels.
        connect(&a.engine, &IrcEngine::onNumericReply, this, [&](qint32 numeric, const QStringList &) {
            if (numeric == 311 || numeric == 318)
                labels.append(a.engine.replyLabel());
        });
        const QString label = a.engine.sendLabeled(QStringLiteral("WHOIS tvxlabel"));
        QVERIFY(!label.isEmpty());
        QCOMPARE(a.log.waitFor(QStringLiteral("onLabeledReplyDone|")), QStringLiteral("onLabeledReplyDone|") + label);
        QCOMPARE(labels, (QStringList{label, label}));
    }

    // A plain connection moves to TLS on the server's word and keeps its policy; the next
    // connection set up as plain goes to TLS at once.
    void sts()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        InspircdServer server(InspircdServer::Options{.tls = true});
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The server's own certificate serves as the authority, so verification succeeds without
        // the system's certificate store.
        const QList<QSslCertificate> authority = QSslCertificate::fromPath(server.certificatePath());
        QVERIFY(!authority.isEmpty());
        QTemporaryDir dir;
        // The policy file lies in a temporary folder, so the test starts without any policy and
        // leaves none behind.
        StsPolicyStore store(dir.filePath(QStringLiteral("sts.ini")));
        // The session ends with each round, so the store is all that the second connection
        // inherits from the first.
        for (const char *nick : {"tvxsts1", "tvxsts2"}) {
            Session s(server, QLatin1String(nick));
            s.engine.setServerName(QStringLiteral("localhost"));   // TLS clients must name the server
            s.engine.setExtraCaCertificates(authority);
            s.engine.setStsPolicies(&store);
            QVERIFY(s.connect());
            QVERIFY(s.engine.usesTls());
            // The session was set up with the plain port; being on the TLS port shows that the
            // engine moved by itself.
            QCOMPARE(s.engine.connectionPort(), server.tlsPort());
            const auto policy = store.policy(QStringLiteral("localhost"));
            QVERIFY(policy);
            QCOMPARE(policy->port, server.tlsPort());
            // The minute of slack covers the time between the policy's arrival and this check.
            QVERIFY(policy->expires > QDateTime::currentDateTimeUtc().addSecs(InspircdServer::StsDuration - 60));
            // The first connection was upgraded; the second followed the stored policy.
            const bool upgraded = s.log.contains(QStringLiteral("onServerMessage|localhost asks for secure "
                                                                "connections only (STS): reconnecting"));
            // True in the first round and false in the second, where no plain connection is made
            // that could be upgraded.
            QCOMPARE(upgraded, QByteArray(nick) == "tvxsts1");
        }
    }

private:
    std::unique_ptr<InspircdServer> m_server;
};

QTEST_GUILESS_MAIN(TestInspircd)
#include "tst_inspircd.moc"
