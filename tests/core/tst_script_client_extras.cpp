// The script host's further events, command overrides, timers and immediate runner inside the
// client manager, against a loopback server. The scripts keep what they saw in the global "seen",
// which the tests read through the immediate runner.
#include "core/ScriptManager.h"
#include "core/WindowRegistry.h"
#include "EventScripts.h"
#include "FakeWindows.h"
#include "tests/support/FakeIrcServer.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Note puts a line feed between entries but none before the first, so a single event leaves its
// bare text and two read "a", line feed, "b". Server lines are noted only if they contain " 372 ";
// the rest of the traffic would otherwise fill seen and break the exact comparisons.
const QByteArray EventScript = R"(Dim seen
Sub Note(text)
    If Len(seen) > 0 Then seen = seen & vbLf
    seen = seen & text
End Sub
)" + FurtherEventHandlers("Note") + R"(Sub onServerLineEvent(line)
    If InStr(line, " 372 ") > 0 Then Note "line|" & line
End Sub
Sub onChanCommandEvent(W, szCommand, szParams)
    Note "chan|" & szCommand & "|" & szParams
End Sub
Sub onConsoleCommandEvent(W, szCommand, szParams)
    Note "console|" & szCommand & "|" & szParams
End Sub
)";

} // namespace

// The scripts do the recording themselves, and the tests fetch the record through seen(). That
// works only after ResetScriptEngine has loaded EventScript, and each reset starts the record
// afresh.
class TestScriptClientExtras : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void immediateRunsInTheClientsContext();

    // ---- These wait for the client manager to hand the events, the overrides and the timer
    // members on to the script host (the BOT members OverrideCommand, SetTimer, KillTimer and
    // the handlers' calls). ----
    void eventsFromTheServer_data();
    void eventsFromTheServer();
    void connectAndDisconnectEvents();
    void overriddenCommandGoesToTheScripts();
    void timerThroughBot();
    // ---- end ----

private:
    void writeFile(const QString &name, const QByteArray &bytes);
    void startClient();
    // "? seen" evaluates the script global and returns it as text, so the tests need no window to
    // see what the handlers noted.
    QString seen() { return m_fixture->client->scripts()->runImmediate(QStringLiteral("? seen")); }

    std::unique_ptr<ProgramHome> m_home;
    std::unique_ptr<ClientFixture> m_fixture;
    QStringList m_boxes;
};

void TestScriptClientExtras::init()
{
    m_home = std::make_unique<ProgramHome>();
    QVERIFY(m_home->isValid());
    m_boxes.clear();
}

void TestScriptClientExtras::cleanup()
{
    m_fixture.reset();
}

void TestScriptClientExtras::writeFile(const QString &name, const QByteArray &bytes)
{
    QVERIFY(m_home->writeScript(name, bytes));
}

void TestScriptClientExtras::startClient()
{
    ScriptManager::Ui ui;
    // The title is dropped and the place of the error is added in brackets, so an entry tells
    // which script and line it came from.
    ui.warning = [this](const QString &, const QString &text, const ScriptManager::ErrorPlace &place) {
        m_boxes.append(text + " (" + place.description + ")");
    };
    m_fixture = std::make_unique<ClientFixture>(m_home->path(), OfflineClientSettings(), true, ScriptManager::factory(ui));
}

void TestScriptClientExtras::immediateRunsInTheClientsContext()
{
    writeFile("user.scp", EventScript);
    startClient();
    ClientManager &client = *m_fixture->client;
    m_fixture->join("#tarvex");
    QVERIFY(client.ResetScriptEngine());
    ScriptHost &scripts = *client.scripts();
    QCOMPARE(scripts.runImmediate("? BOT.NickName"), QStringLiteral("tarvex"));
    // The single window counted here is the channel joined above, before the reset: the scripts
    // see windows that were open before they were loaded.
    QCOMPARE(scripts.runImmediate("? ChanWins.Count"), QStringLiteral("1"));
    // A statement without "?" has no result, so the answer is an empty string; its effect shows in
    // seen() on the next line.
    QCOMPARE(scripts.runImmediate("Note \"typed\""), QString());
    QCOMPARE(seen(), QStringLiteral("typed"));
    // "Error 5:" is eight characters long. Cutting there checks the error number and leaves the
    // wording of the message open.
    QCOMPARE(scripts.runImmediate("? ChanWins(\"#elsewhere\").Tag").left(8), QStringLiteral("Error 5:"));
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptClientExtras::eventsFromTheServer_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");
    // The first word of the expected text names the event and the arguments follow, separated by
    // "|". The double blank in "hi  there" must survive parsing.
    QTest::newRow("private message") << QByteArray(":bob!b@h PRIVMSG tarvex :hi  there") << "private|bob|hi  there";
    QTest::newRow("notice") << QByteArray(":bob!b@h NOTICE tarvex :a note") << "notice|bob|tarvex|a note";
    QTest::newRow("nick change") << QByteArray(":bob!b@h NICK :bobby") << "nick|bob|bobby";
    // The server line leads with the one who kicks, but the event gives the channel, the kicked
    // nick, the kicker and then the reason.
    QTest::newRow("kick") << QByteArray(":alice!a@h KICK #tarvex bob :enough") << "kick|#tarvex|bob|alice|enough";
    QTest::newRow("topic") << QByteArray(":alice!a@h TOPIC #tarvex :new topic") << "topic|#tarvex|alice|new topic";
    QTest::newRow("mode") << QByteArray(":alice!a@h MODE #tarvex +o bob") << "mode|#tarvex|alice|+o bob";
    QTest::newRow("quit") << QByteArray(":bob!b@h QUIT :gone home") << "quit|bob|gone home";
    // The text passes the " 372 " filter and arrives whole, prefix and numeric included, since
    // this event gets the line unparsed.
    QTest::newRow("raw line") << QByteArray(":srv 372 tarvex :- the message of the day") << "line|:srv 372 tarvex :- the message of the day";
}

void TestScriptClientExtras::eventsFromTheServer()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    writeFile("user.scp", EventScript);
    startClient();
    FakeIrcServer server;
    QVERIFY(m_fixture->connectTo(server));
    // Loaded only after the connection stands, so nothing from the connecting itself is in seen
    // when the tested line arrives.
    QVERIFY(m_fixture->client->ResetScriptEngine());
    server.sendLine(":tarvex!tv@h JOIN :#tarvex");
    // The names reply makes alice and bob members of the channel, so the kick, mode, nick and quit
    // rows concern people the client already knows.
    server.sendLine(":srv 353 tarvex = #tarvex :tarvex @alice bob");
    server.sendLine(":srv 366 tarvex #tarvex :End of /NAMES list.");
    // The lines come through a real socket, so the window appears only once the event loop has
    // run. The tested line is sent after that, when its channel exists.
    QTRY_VERIFY(m_fixture->channel("#tarvex"));
    server.sendLine(line);
    // Compares the entire record, so an event raised twice or an additional event would fail the
    // row as surely as a missing one.
    QTRY_COMPARE(seen(), expected);
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptClientExtras::connectAndDisconnectEvents()
{
    writeFile("user.scp", EventScript);
    startClient();
    // Here the scripts are loaded before connecting, because the connect event itself is under
    // test.
    QVERIFY(m_fixture->client->ResetScriptEngine());
    FakeIrcServer server;
    QVERIFY(m_fixture->connectTo(server));
    server.sendLine(":srv 005 tarvex NETWORK=TestNet :are supported by this server");
    server.sendLine(":srv 376 tarvex :End of /MOTD command.");
    QTRY_VERIFY(seen().startsWith(QStringLiteral("connect|")));
    server.closeClient();
    // The leading line feed is the separator from Note: the disconnect must be a later entry
    // behind the connect, in the same record.
    QTRY_VERIFY(seen().contains(QStringLiteral("\ndisconnect|")));
}

void TestScriptClientExtras::overriddenCommandGoesToTheScripts()
{
    // The override is top-level code, so it takes effect at each load and not before the first
    // one.
    writeFile("user.scp", QByteArray(EventScript) + "BOT.OverrideCommand \"/op\"\n");
    startClient();
    ClientManager &client = *m_fixture->client;
    FakeIrcServer server;
    QVERIFY(m_fixture->connectTo(server));
    FakeChannel *channel = m_fixture->join("#tarvex");
    QVERIFY(channel);
    // Scripting off: the built-in command runs.
    QVERIFY(m_fixture->sentBy(server, [&] { client.ProcessUserCommands(&channel->out, "/op bob", QStringLiteral("#tarvex")); })
                .contains(QStringLiteral("MODE #tarvex +o bob")));
    QVERIFY(client.ResetScriptEngine());
    const QStringList sent = m_fixture->sentBy(server, [&] {
        // The override was made for "/op" and still catches "/OP", but the procedure receives the
        // word as it was typed.
        client.ProcessUserCommands(&channel->out, "/OP bob", QStringLiteral("#tarvex"));
        // Not overridden, so it must run as the built-in command and leave no entry in seen.
        client.ProcessUserCommands(&channel->out, "/kick bob", QStringLiteral("#tarvex"));
    });
    QCOMPARE(seen(), QStringLiteral("chan|/OP|bob"));
    QVERIFY(!sent.contains(QStringLiteral("MODE #tarvex +o bob")));
    QVERIFY(sent.join(u'\n').contains(QStringLiteral("KICK #tarvex bob")));
    // "/help" names what the scripts took over.
    client.ProcessUserCommands(&m_fixture->console(), "/help", QString());
    QVERIFY(m_fixture->console().lines.join(u'\n').contains(QStringLiteral("/op")));
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptClientExtras::timerThroughBot()
{
    // The second tick kills its own timer before it notes anything. That "tick 2" is still
    // recorded shows that KillTimer stops later ticks without cutting off the running one.
    writeFile("user.scp", QByteArray(EventScript)
                              + "Dim ticks\nSub Tick()\nticks = ticks + 1\nIf ticks = 2 Then BOT.KillTimer \"beat\"\n"
                                "Note \"tick \" & ticks\nEnd Sub\nBOT.SetTimer \"beat\", 10, \"Tick\"\n");
    startClient();
    QVERIFY(m_fixture->client->ResetScriptEngine());
    QTRY_COMPARE(seen(), QStringLiteral("tick 1\ntick 2"));
    // Several 10 ms periods: a timer still running would tick again.
    QTest::qWait(50);
    QCOMPARE(seen(), QStringLiteral("tick 1\ntick 2"));
    QVERIFY(m_boxes.isEmpty());
}

QTEST_GUILESS_MAIN(TestScriptClientExtras)
#include "tst_script_client_extras.moc"
