// Several networks at once: one client on two real ngircd servers, each network with its own
// connection, windows and nick; a restarted server's channels rejoined with their history kept.
#include "core/ScriptManager.h"
#include "core/WindowRegistry.h"
#include "FakeWindows.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RequireServer.h"
#include "tests/support/RawIrcClient.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Every channel message is answered on its own network with what BOT says of that network.
const char *const NetworkScript = R"(Sub onChannelMessageEvent(szSender, szChan, szMessage)
If szMessage = "who" Then BOT.Send "PRIVMSG " & szChan & " :" & BOT.Network & "|" & BOT.NickName & vbCrLf
End Sub
)";

QString Url(const NgircdServer &server, const QString &channel)
{
    return QStringLiteral("irc://127.0.0.1:%1/%2").arg(server.port()).arg(channel);
}

} // namespace

// Each test starts with the client in #a on m_first and in #b on m_second. The helpers name a
// network by its index in sessions(), 0 or 1, which follows the order in which init opens the two
// URLs. Most checks are polled with qWaitFor, which keeps the event loop running so that the
// client can read from its sockets meanwhile.
class TestNetworks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this before each test function, so no test sees the windows, nicks or stopped
    // servers of another.
    void init()
    {
        REQUIRE_SERVER(NgircdServer);
        m_dir = std::make_unique<QTemporaryDir>();
        // The script must be on disk before ResetScriptEngine is called below.
        // scriptEventsSeeTheirNetwork relies on its answers.
        QFile script(m_dir->filePath("user.scp"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(NetworkScript);
        script.close();
        // The loop goes over pointers to the two members, so the new servers are stored in the
        // members themselves and not in copies.
        for (auto *server : {&m_first, &m_second}) {
            *server = std::make_unique<NgircdServer>();
            QVERIFY2((*server)->start(), qPrintable((*server)->errorString()));
        }
        ScriptManager::Ui ui;
        m_fixture = std::make_unique<ClientFixture>(m_dir->path(), OfflineClientSettings(3), true, ScriptManager::factory(ui));
        ClientManager &client = *m_fixture->client;
        // Keeps the pause before a new attempt short, as the restart test allows 15 seconds for
        // the client to be connected again.
        client.setReconnectInterval(300);
        QVERIFY(client.ResetScriptEngine());
        client.OpenIrcUrl(Url(*m_first, "#a"));
        client.OpenIrcUrl(Url(*m_second, "#b"));
        // Both sessions exist as soon as the URLs are opened, but joining takes longer. The wait
        // compares whole lists, so a #b window under the first network would fail it too.
        QCOMPARE(client.sessions().size(), 2);
        QVERIFY(QTest::qWaitFor([&] { return channelWindows(0) == QStringList{"#a"} && channelWindows(1) == QStringList{"#b"}; },
                                10000));
    }

    // The client goes first, while its servers still run, and the folder it was given goes last.
    // Resetting an empty pointer does nothing, so this also works when init stopped halfway.
    void cleanup()
    {
        m_fixture.reset();
        m_first.reset();
        m_second.reset();
        m_dir.reset();
    }

    void messagesPartsAndNicksStayOnTheirNetwork()
    {
        RawIrcClient alice, bob;
        QVERIFY(peersJoin(alice, bob));

        alice.send("PRIVMSG #a :hello from one");
        bob.send("PRIVMSG #b :hello from two");
        // Both messages are awaited before the two negative checks. By then each has been
        // delivered, so a text missing from the other network is really absent and not just late.
        QVERIFY(QTest::qWaitFor([&] { return text(1, "#b").contains("hello from two"); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return text(0, "#a").contains("hello from one"); }, 5000));
        QVERIFY(!text(0, "#a").contains("hello from two"));
        QVERIFY(!text(1, "#b").contains("hello from one"));

        // The same order as above: first wait until the new nick shows on its own network, then
        // look at the other one.
        alice.send("NICK alicia");
        QVERIFY(QTest::qWaitFor([&] { return hasNick(0, "#a", "alicia"); }, 5000));
        QVERIFY(!hasNick(1, "#b", "alicia"));
        bob.send("PART #b");
        QVERIFY(QTest::qWaitFor([&] { return !hasNick(1, "#b", "bob"); }, 5000));
        QVERIFY(hasNick(0, "#a", "alicia"));

        // A command typed in a window acts on that window's network.
        FakeChannel *two = channel(1, "#b");
        // The client gets the output and the name of the #b window, and nothing else that tells it
        // the network. The new channel must therefore open on the second network alone.
        m_fixture->client->ProcessUserCommands(&two->out, "/join #only-two", "#b");
        QVERIFY(QTest::qWaitFor([&] { return channel(1, "#only-two") != nullptr; }, 5000));
        QCOMPARE(channel(0, "#only-two"), nullptr);
    }

    // The script answers "who" with the network and nick that BOT has during the event. The
    // expected values are read from the sessions, so the test does not depend on how the networks
    // are named.
    void scriptEventsSeeTheirNetwork()
    {
        RawIrcClient alice, bob;
        QVERIFY(peersJoin(alice, bob));
        const QList<NetworkSession *> sessions = m_fixture->client->sessions();
        alice.send("PRIVMSG #a :who");
        // An IRC server does not send a channel message back to its sender, so the PRIVMSG that
        // alice receives is the script's answer and not her own "who".
        const QString one = alice.waitFor(QRegularExpression("PRIVMSG #a :"));
        QVERIFY2(one.endsWith(":" + sessions.at(0)->name + "|" + sessions.at(0)->nick), qPrintable(one));
        bob.send("PRIVMSG #b :who");
        const QString two = bob.waitFor(QRegularExpression("PRIVMSG #b :"));
        QVERIFY2(two.endsWith(":" + sessions.at(1)->name + "|" + sessions.at(1)->nick), qPrintable(two));
        // With equal names, the two endings above could not show which network the script had
        // seen.
        QVERIFY(sessions.at(0)->name != sessions.at(1)->name);
    }

    void restartedServerIsRejoinedWithTheHistoryKept()
    {
        RawIrcClient bob;
        // bob stays on the second server throughout, and is used at the end to show that this
        // network still works.
        QVERIFY(bob.connectAndRegister(m_second->host(), m_second->port(), "bob"));
        {
            RawIrcClient carol;
            QVERIFY(carol.connectAndRegister(m_first->host(), m_first->port(), "carol"));
            carol.send("JOIN #a");
            carol.send("PRIVMSG #a :before the restart");
            QVERIFY(QTest::qWaitFor([&] { return text(0, "#a").contains("before the restart"); }, 5000));
        }
        // The window's address and its text are kept, to tell later whether the same window was
        // used again or a new one took its place.
        FakeChannel *before = channel(0, "#a");
        const QString earlier = text(0, "#a");

        m_first->stop();
        // The loss must be noticed before the restart. Otherwise the next wait could succeed at
        // once on the old connection's flag.
        QVERIFY(QTest::qWaitFor([&] { return !m_fixture->client->sessions().at(0)->connected; }, 10000));
        QVERIFY(m_first->restart());
        QVERIFY(QTest::qWaitFor([&] { return m_fixture->client->sessions().at(0)->connected; }, 15000));

        RawIrcClient alice;
        QVERIFY(alice.connectAndRegister(m_first->host(), m_first->port(), "alice"));
        // Being connected comes before being back in the channel, so NAMES is repeated, with up to
        // 300 ms for each answer, until reply 353 lists tarvex in #a. The @ is optional: whoever
        // enters an empty channel first normally becomes its operator.
        QVERIFY(QTest::qWaitFor([&] {
            alice.send("NAMES #a");
            return !alice.waitFor(QRegularExpression(" 353 alice = #a :@?tarvex"), 300).isEmpty();
        }, 10000));
        QCOMPARE(channel(0, "#a"), before);   // the same window, with what it held
        // The old text must be the start of the new one, so lines may be added after it but none
        // removed or changed.
        QVERIFY(text(0, "#a").startsWith(earlier));
        QVERIFY(text(0, "#a").contains("Disconnected from"));

        // The other network went on untouched.
        QVERIFY(m_fixture->client->sessions().at(1)->connected);
        // A flag could be out of date, so the session must also answer. The \x01 marks make the
        // message a CTCP query, which is answered with a NOTICE.
        bob.send("PRIVMSG tarvex :\x01VERSION\x01");
        QVERIFY(!bob.waitFor(QRegularExpression("NOTICE bob :\x01VERSION ")).isEmpty());
    }

private:
    // alice in #a on the first network, bob in #b on the second, both seen in the client's lists.
    bool peersJoin(RawIrcClient &alice, RawIrcClient &bob)
    {
        if (!alice.connectAndRegister(m_first->host(), m_first->port(), "alice")
            || !bob.connectAndRegister(m_second->host(), m_second->port(), "bob"))
            return false;
        // The JOINs are only sent here. The wait ends when the client's own nick lists show both
        // peers, so a test can let them speak right away.
        alice.send("JOIN #a");
        bob.send("JOIN #b");
        return QTest::qWaitFor([&] { return hasNick(0, "#a", "alice") && hasNick(1, "#b", "bob"); }, 5000);
    }

    // Gives null for an index out of range. The helpers below turn that into an empty result, so
    // they can be polled before a session exists.
    NetworkSession *session(int index) const { return m_fixture->client->sessions().value(index); }
    QStringList channelWindows(int index) const
    {
        NetworkSession *s = session(index);
        return s ? s->chanWins->keys() : QStringList();
    }
    FakeChannel *channel(int index, const QString &name) const
    {
        NetworkSession *s = session(index);
        return s ? s->chanWins->findAs<FakeChannel>(name) : nullptr;
    }
    // Also false when the window does not exist, so a check that a nick is gone says nothing about
    // the window itself.
    bool hasNick(int index, const QString &name, const QString &nick) const
    {
        FakeChannel *window = channel(index, name);
        return window && window->nickList()->has(nick);
    }
    // Empty when there is no such window. Lines are joined with a line feed, which lets a test
    // compare the whole history as one string.
    QString text(int index, const QString &name) const
    {
        FakeChannel *window = channel(index, name);
        return window ? window->out.lines.join('\n') : QString();
    }

    // Held by pointer because init builds all of them anew for each test and cleanup takes them
    // down in a chosen order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<NgircdServer> m_first, m_second;
    std::unique_ptr<ClientFixture> m_fixture;
};

QTEST_MAIN(TestNetworks)
#include "tst_networks.moc"
