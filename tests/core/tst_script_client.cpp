// The script host inside the client manager: "BOT", the script commands of the main window,
// unknown typed commands, script output into windows, and the example scripts against a
// loopback server.
#include "core/ScriptManager.h"
#include "core/WindowRegistry.h"
#include "FakeWindows.h"
#include "TestEvents.h"
#include "tests/support/FakeIrcServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Every command procedure writes what it got into the channel window "#tarvex".
const char *const CommandScript = R"(Sub onChanCommandEvent(ChannelWindow, szCommand, szParams)
SendFromScriptToWindow "#tarvex", "chan|" & ChannelWindow.objectName & "|" & szCommand & "|" & szParams
End Sub
Sub onMsgCommandEvent(MessageWindow, szCommand, szParams)
BOT.SendFromScriptToWindow "#tarvex", "msg|" & MessageWindow.objectName & "|" & szCommand & "|" & szParams
End Sub
Sub onConsoleCommandEvent(ConsoleWindow, szCommand, szParams)
SendFromScriptToWindow "#TARVEX", "console|" & szCommand & "|" & szParams
End Sub
)";

} // namespace

// Each test writes its scripts into a fresh home, starts the client, and then calls
// ResetScriptEngine, because starting the client alone leaves the host disabled. Results are read
// from the lines of the channel window or from what the loopback server received, and errors from
// m_boxes.
class TestScriptClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void clientIsBotAndCommandsReachTheHost();
    void unknownCommandsReachTheirProcedure_data();
    void unknownCommandsReachTheirProcedure();
    void switchedOffCommandsDoNothing();
    void unknownWindowIsAnErrorOfTheCallingScript();
    void scriptResetsTheHostWhileRunning();
    void scriptsRunCommandsAndOfferDcc();
    void exampleScriptsRunInTheClient();

private:
    // The check inside returns from this helper only, so a failed write marks the test as failed
    // but does not stop the calling test.
    void writeFile(const QString &name, const QByteArray &bytes);
    void startClient();
    // Looks the window up on each call, so it follows the current fixture. It needs startClient to
    // have run and the channel to have been joined first.
    FakeChannel *channel() const { return m_fixture->channel("#tarvex"); }

    std::unique_ptr<ProgramHome> m_home;
    std::unique_ptr<ClientFixture> m_fixture;
    // Warnings the script host raised, each as "title|text". An empty list at the end of a test
    // means no script failed unnoticed.
    QStringList m_boxes;
};

// Only the home is made here; the client waits for startClient, so that a test can put its scripts
// in place first.
void TestScriptClient::init()
{
    m_home = std::make_unique<ProgramHome>();
    QVERIFY(m_home->isValid());
    m_boxes.clear();
}

void TestScriptClient::cleanup()
{
    // Qt Test runs this after a failed test too, so the client is gone before the next init
    // replaces the home directory it was started on.
    m_fixture.reset();
}

void TestScriptClient::writeFile(const QString &name, const QByteArray &bytes)
{
    QVERIFY(m_home->writeFile(name, bytes));
}

void TestScriptClient::startClient()
{
    ScriptManager::Ui ui;
    // Collects the text rather than showing a dialog, which would block an unattended run. The
    // lambda keeps a pointer to the test object, which outlives every fixture.
    ui.warning = [this](const QString &title, const QString &text, const ScriptManager::ErrorPlace &) { m_boxes.append(title + "|" + text); };
    m_fixture = std::make_unique<ClientFixture>(m_home->path(), OfflineClientSettings(), true, ScriptManager::factory(ui));
    // Proves that the factory passed above really supplied the client's host; the later checks
    // would mean little with another implementation behind scripts().
    QVERIFY(dynamic_cast<ScriptManager *>(m_fixture->client->scripts()));
}

void TestScriptClient::clientIsBotAndCommandsReachTheHost()
{
    // The assignment is top-level code and runs while the script loads; the procedure runs only on
    // the notify reply. Reading the nick once through BOT and once bare shows that members of BOT
    // are also global names, hence "tarvex|tarvex".
    writeFile("user.scp", "Dim nick\r\nnick = BOT.NickName & \"|\" & NickName\r\n"
                          "Sub onNotifyListEvent(s)\r\nSendFromScriptToWindow \"#tarvex\", nick\r\nEnd Sub\r\n");
    startClient();
    ClientManager &client = *m_fixture->client;
    QVERIFY(!client.scripts()->isEnabled());
    // The "scripton" button: on without code, then off again.
    QVERIFY(client.ToggleScriptStatus());
    // The return value is the new state, not success: true from the first toggle, false from this
    // one.
    QVERIFY(!client.ToggleScriptStatus());
    m_fixture->join("#tarvex");
    QVERIFY(channel());

    QVERIFY(client.ResetScriptEngine());   // Tools > Scripts > Reset
    QVERIFY(client.scripts()->isEnabled());
    client.handleNotifyReply("bob");
    QCOMPARE(channel()->out.last(), QStringLiteral("tarvex|tarvex"));
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptClient::unknownCommandsReachTheirProcedure_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // The command ends at the first space and keeps its slash and case, giving "/SLap". Everything
    // after that space is handed on untouched, so "Bob  hard " keeps its double blank and the
    // trailing one.
    QTest::newRow("channel, word as typed") << "#tarvex" << "/SLap Bob  hard " << "chan|chan|/SLap|Bob  hard ";
    QTest::newRow("message window") << "bob" << "/Time now" << "msg|messg|/Time|now";
    // An empty target means the console. Without parameters szParams is empty, so the line ends in
    // "|". This procedure writes to "#TARVEX", so the row also relies on window names matching in
    // any case.
    QTest::newRow("console") << "" << "/friends" << "console|/friends|";
}

void TestScriptClient::unknownCommandsReachTheirProcedure()
{
    QFETCH(QString, where);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    writeFile("required.scp", CommandScript);
    startClient();
    ClientManager &client = *m_fixture->client;
    m_fixture->join("#tarvex");
    client.handlePrivateMessage(TestEvents::privateMessage("bob", "hi"));   // opens the message window of bob
    QVERIFY(m_fixture->message("bob"));
    client.ResetScriptEngine();

    // Taken after the join and the reset, so that the difference below counts only what the typed
    // command wrote.
    const int before = channel()->out.lines.size();
    // The output view is the console in each row; the third argument alone decides which of the
    // three command procedures runs.
    client.ProcessUserCommands(&m_fixture->console(), typed, where);
    QCOMPARE(channel()->out.lines.size(), before + 1);
    QCOMPARE(channel()->out.last(), written);
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptClient::switchedOffCommandsDoNothing()
{
    writeFile("required.scp", CommandScript);
    startClient();
    ClientManager &client = *m_fixture->client;
    m_fixture->join("#tarvex");
    // The scripts are loaded and enabled before being switched off, so the silence checked below
    // comes from the switch and not from a missing procedure.
    QVERIFY(client.ResetScriptEngine());
    QVERIFY(!client.ToggleScriptStatus());
    const QStringList before = channel()->out.lines;
    client.ProcessUserCommands(&channel()->out, "/slap bob", QStringLiteral("#tarvex"));
    client.ProcessUserCommands(&m_fixture->console(), "/friends", QString());
    QCOMPARE(channel()->out.lines, before);
}

void TestScriptClient::unknownWindowIsAnErrorOfTheCallingScript()
{
    // The first failure happens under Resume Next and can be read from Err. After GoTo 0 the
    // second one is unhandled, which ends the procedure before its last line.
    writeFile("required.scp", R"(Sub onChanCommandEvent(ChannelWindow, szCommand, szParams)
On Error Resume Next
SendFromScriptToWindow "#nowhere", "lost"
SendFromScriptToWindow "#tarvex", "caught " & Err.Number & ": " & Err.Description
On Error GoTo 0
BOT.SendFromScriptToWindow "nobody", "lost too"
SendFromScriptToWindow "#tarvex", "not reached"
End Sub
)");
    startClient();
    ClientManager &client = *m_fixture->client;
    m_fixture->join("#tarvex");
    client.ResetScriptEngine();
    client.ProcessUserCommands(&channel()->out, "/go", QStringLiteral("#tarvex"));
    // Being the last line in the window, this also proves that "not reached" was never written.
    QCOMPARE(channel()->out.last(),
             QStringLiteral("caught 5: SendFromScriptToWindow: no window is open for \"#nowhere\""));
    // Exactly one box, quoting the failing script line: the caught error for "#nowhere" must not
    // show up here.
    QCOMPARE(m_boxes, QStringList({"Script Error|There was an error in your script! "
                                   "BOT.SendFromScriptToWindow \"nobody\", \"lost too\""}));

    // Called by the client itself, outside any script, the same failure only returns false.
    QVERIFY(!client.SendFromScriptToWindow("#nowhere", "x"));
    QVERIFY(client.SendFromScriptToWindow("#TarVex", "found in any case"));
    QCOMPARE(channel()->out.last(), QStringLiteral("found in any case"));
}

void TestScriptClient::scriptResetsTheHostWhileRunning()
{
    // A new Dim variable counts as 0 in the sum, so each fresh load leaves runs at 1. A value of 2
    // would mean that globals survived a reset.
    writeFile("user.scp", "Dim runs\r\nruns = runs + 1\r\n");
    writeFile("required.scp", R"(Sub onChanCommandEvent(ChannelWindow, szCommand, szParams)
ResetScriptEngine
SendFromScriptToWindow "#tarvex", "still running, loads: " & runs
End Sub
)");
    startClient();
    ClientManager &client = *m_fixture->client;
    m_fixture->join("#tarvex");
    client.ResetScriptEngine();
    // Reloading from inside a running procedure neither disturbs it nor stops later calls.
    client.ProcessUserCommands(&channel()->out, "/reload", QStringLiteral("#tarvex"));
    // The text after ResetScriptEngine is written by the procedure that asked for the reset, so it
    // ran to its end.
    QCOMPARE(channel()->out.last(), QStringLiteral("still running, loads: 1"));
    QVERIFY(client.scripts()->isEnabled());
    client.ProcessUserCommands(&channel()->out, "/reload", QStringLiteral("#tarvex"));
    QCOMPARE(channel()->out.last(), QStringLiteral("still running, loads: 1"));
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptClient::scriptsRunCommandsAndOfferDcc()
{
    // The words in the Case lines are not built-in commands and therefore reach this procedure.
    // "/wrong" works under Resume Next and clears Err after each report, so that an old error
    // cannot pass for a new one.
    writeFile("required.scp", R"(Sub onChanCommandEvent(ChannelWindow, szCommand, szParams)
Select Case szCommand
Case "/typed"
    BOT.ProcessUserCommands ChannelWindow, "/join", "#tarvex"
    BOT.ProcessUserCommands Nothing, "/notify carol"
    BOT.ProcessUserCommands ChannelWindow, "/msg dave hello there"
Case "/offer"
    BOT.DCCSendchat "bob", BOT.DccWins.Item(1)
    BOT.DCCSendFile "bob", szParams, BOT.DccWins.Item(2)
Case "/wrong"
    On Error Resume Next
    BOT.DCCSendchat "bob", Nothing
    SendFromScriptToWindow "#tarvex", Err.Number & ": " & Err.Description
    Err.Clear
    BOT.DCCSendFile "bob", szParams & ".missing", BOT.DccWins.Item(2)
    SendFromScriptToWindow "#tarvex", Err.Number & ": " & Err.Description
    Err.Clear
    BOT.ProcessUserCommands BOT.DccWins, "/notify x"
    SendFromScriptToWindow "#tarvex", Err.Number & ": " & Err.Description
End Select
End Sub
)");
    // Five bytes, which is the size the DCC SEND offer has to end with further down.
    writeFile("file.txt", "12345");
    const QString file = m_home->filePath("file.txt");
    startClient();
    ClientManager &client = *m_fixture->client;
    FakeIrcServer server;
    QVERIFY(m_fixture->connectTo(server));
    m_fixture->join("#tarvex");
    QVERIFY(client.ResetScriptEngine());

    // ProcessUserCommands: into the given window, into the console for Nothing, to the server.
    const QStringList typed = m_fixture->sentBy(server, [&] {
        // One typed word makes the script issue three built-in commands, each with its own visible
        // effect: a usage line, a new notify entry and a message to the server.
        client.ProcessUserCommands(&channel()->out, "/typed", QStringLiteral("#tarvex"));
    });
    // The script passes "/join" without a channel name; "#tarvex" is only the window it is said to
    // come from, so the usage line appears there.
    QVERIFY(channel()->out.lines.contains(QStringLiteral("Usage: /join <channel>")));
    QVERIFY(client.NOTIFYNICKS.contains(QStringLiteral("carol")));
    QVERIFY2(typed.contains("PRIVMSG dave :hello there"), qPrintable(typed.join(u'\n')));

    // DCCSendchat and DCCSendFile offer again through windows that are already open.
    client.StartDccChat("bob");
    // The order of these two calls matters: the script takes Item(1) as the chat window and
    // Item(2) as the file window.
    client.SendFilesTo("bob", {file});
    QCOMPARE(client.dccWins()->size(), 2);
    const QStringList offers = m_fixture->sentBy(server, [&] {
        client.ProcessUserCommands(&channel()->out, "/offer " + file, QStringLiteral("#tarvex"));
    });
    QCOMPARE(offers.size(), 2);
    // The backslashes are doubled so that the regular expression decodes \x01. Written as a C++
    // escape, \x01DCC would swallow the letters D, C and C as further hex digits.
    QVERIFY2(QRegularExpression("^PRIVMSG bob :\\x01DCC CHAT chat \\d+ \\d+\\x01$").match(offers.value(0)).hasMatch(),
             qPrintable(offers.value(0)));
    QVERIFY2(QRegularExpression("^PRIVMSG bob :\\x01DCC SEND file.txt \\d+ \\d+ 5\\x01$").match(offers.value(1)).hasMatch(),
             qPrintable(offers.value(1)));

    // Objects that are no such window, and a missing file, fail the calling script line.
    client.ProcessUserCommands(&channel()->out, "/wrong " + file, QStringLiteral("#tarvex"));
    // "/wrong" writes one line per failed call, so the last three lines are its whole report.
    const QStringList last = channel()->out.lines.mid(channel()->out.lines.size() - 3);
    QCOMPARE(last, QStringList({"5: DCCSendchat: targfrm is no DCC chat window",
                                "5: DCCSendFile: there is no file \"" + file + ".missing\"",
                                "5: ProcessUserCommands: thebox is no window or output view"}));
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));

    // The released session's socket lingers until the server closes it: let it go.
    m_fixture.reset();
    // The client must be released before this call, so that it does not see the server's close as
    // a lost connection while the test ends.
    server.closeClient();
    // Runs the event loop, without which the closing of the socket could not be processed.
    QTest::qWait(200);
}

void TestScriptClient::exampleScriptsRunInTheClient()
{
    const QDir examples(QStringLiteral(TARVEX_EXAMPLES));
    for (const char *name : {"required.scp", "user.scp"}) {
        QFile file(examples.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), name);
        // The examples are copied into the temporary home, so the client runs their text without
        // touching the originals.
        writeFile(name, file.readAll());
    }
    startClient();
    ClientManager &client = *m_fixture->client;
    FakeIrcServer server;
    QVERIFY(m_fixture->connectTo(server));
    QVERIFY(client.ResetScriptEngine());
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));

    // Own join: a note in the window. Someone else's: one greeting, the first time only.
    m_fixture->join("#tarvex");
    QVERIFY(channel()->out.last().startsWith("Scripts are on here"));
    const QStringList greeting = m_fixture->sentBy(server, [&] {
        client.handleJoin(TestEvents::joined("carol", "#tarvex"));
        // The same nick in other case must count as already greeted; otherwise the list below
        // would hold two messages.
        client.handleJoin(TestEvents::joined("Carol", "#tarvex"));
    });
    QCOMPARE(greeting, QStringList({"PRIVMSG #tarvex :Welcome to #tarvex, carol!"}));

    const QStringList time = m_fixture->sentBy(server, [&] {
        client.handleChannelMessage(TestEvents::channelMessage("bob", "#tarvex", "!TIME "));
        // This line mentions the time but is not the command. Only "!TIME ", accepted despite its
        // capitals and trailing blank, may bring an answer, so one line is sent.
        client.handleChannelMessage(TestEvents::channelMessage("bob", "#tarvex", "what time is it?"));
    });
    QCOMPARE(time.size(), 1);
    QVERIFY2(time.first().startsWith("PRIVMSG #tarvex :bob: it is "), qPrintable(time.first()));

    // Nothing may go to the server here; the farewell is written into the local window only.
    const QStringList part = m_fixture->sentBy(server, [&] { client.handlePart(TestEvents::parted("carol", "#tarvex")); });
    QVERIFY(part.isEmpty());
    QCOMPARE(channel()->out.last(), QStringLiteral("carol has left #tarvex."));
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));

    // The released session's socket lingers until the server closes it: let it go.
    m_fixture.reset();
    server.closeClient();
    QTest::qWait(200);
}

QTEST_GUILESS_MAIN(TestScriptClient)
#include "tst_script_client.moc"
