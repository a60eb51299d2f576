// The client against a real InspIRCd: /setname shown when the server confirms it, others' real
// names and invitations in the channel, and WHOX filling the channel's state on joining.
#include "FakeWindows.h"

#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "tests/support/InspircdServer.h"
#include "tests/support/RawIrcClient.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Drives the client and two raw connections, alice and carol, against one InspIRCd process started
// for the whole class. The raw clients cause the events and the tested client must show them in
// its console or in #room. A real server answers in its own time, so the steps wait for a numeric
// reply or a visible line before the next one that depends on it.
class TestIrcv3Inspircd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!InspircdServer::available()) {
            // On a CI machine a missing server is a failure, because a skip there could go
            // unnoticed; elsewhere the tests are skipped.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("inspircd is not installed");
            QSKIP("inspircd is not installed");
        }
        m_server = std::make_unique<InspircdServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }
    void cleanupTestCase() { m_server.reset(); }

    void realNamesInvitationsAndWhoxInAChannel()
    {
        QTemporaryDir folder;
        ClientFixture f(folder.path(), {"CLIENT/NICKNAME=tvxname", "CLIENT/RETRIES=0", IdentPortSetting()});
        f.client->ProcessUserCommands(&f.console(), QStringLiteral("/server 127.0.0.1 %1").arg(m_server->port()),
                                      QString());
        QVERIFY(QTest::qWaitFor([&] { return f.client->irc() && f.client->irc()->isRegistered(); }, 10000));
        // Without these two capabilities the later waits would just time out, so their absence is
        // reported here.
        QVERIFY(f.client->irc()->hasCapability("setname") && f.client->irc()->hasCapability("invite-notify"));
        RawIrcClient alice, carol;
        QVERIFY(alice.connectAndRegister(m_server->host(), m_server->port(), "alice"));
        QVERIFY(carol.connectAndRegister(m_server->host(), m_server->port(), "carol"));
        alice.send("JOIN #room");
        // Alice must be in the channel and marked away (306) before our client joins, since the
        // WHO sent on joining is what has to find her away.
        QVERIFY(!alice.waitFor(QRegularExpression(" 366 alice #room ")).isEmpty());
        alice.send("AWAY :lunch");
        QVERIFY(!alice.waitFor(QRegularExpression(" 306 alice ")).isEmpty());

        f.client->ProcessUserCommands(&f.console(), "/join #room", QString());
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#room") != nullptr; }, 5000));
        FakeChannel *room = f.channel("#room");
        // WHOX on joining: alice is away.
        QVERIFY(QTest::qWaitFor([&] { return room->nicks.awayKeys.contains("alice"); }, 5000));
        QVERIFY(room->nicks.memberTooltip("alice").contains("Not logged in"));

        f.client->ProcessUserCommands(&f.console(), "/setname Tarvex Tester", QString());
        // Searches all lines, not just the last, as a real server may add others.
        QVERIFY(QTest::qWaitFor([&] { return f.console().lines.contains("*** Your real name is now \"Tarvex Tester\""); }));
        alice.send("SETNAME :Alice Liddell");
        QVERIFY(QTest::qWaitFor(
            [&] { return room->out.lines.contains("*** alice changed their real name to \"Alice Liddell\""); }));

        // Carol never joins; she is connected so that the server knows the nick being invited.
        alice.send("INVITE carol #room");
        QVERIFY(QTest::qWaitFor([&] { return room->out.lines.contains("*** alice invited carol to #room"); }));
    }

private:
    std::unique_ptr<InspircdServer> m_server;
};

QTEST_MAIN(TestIrcv3Inspircd)
#include "tst_ircv3_inspircd.moc"
