// What the script host offers beyond the ten events, on the real engine: the further events
// (each run only when defined), commands scripts take over, timers, and the immediate window's
// runner. "BOT" is a recorder that also carries the members the client manager hands on to the
// host (OverrideCommand, SetTimer, KillTimer).
#include "EventScripts.h"
#include "core/ScriptManager.h"
#include "tests/support/ProgramHome.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

// The object scripts see as BOT. Record keeps what they report, and the other methods pass
// straight on to the host, so calls from a script come back into the very host that runs it.
// Q_INVOKABLE is what makes the methods callable by name.
class Bot : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString NickName MEMBER NickName)
public:
    Q_INVOKABLE void Record(const QString &line) { calls.append(line); }
    Q_INVOKABLE void OverrideCommand(const QString &szCommand) { host->overrideCommand(szCommand); }
    Q_INVOKABLE void SetTimer(const QString &szName, int milliseconds, const QString &szProcedure)
    {
        host->setTimer(szName, milliseconds, szProcedure);
    }
    Q_INVOKABLE void KillTimer(const QString &szName) { host->killTimer(szName); }
    // Returns the state after the reload, since Reset itself is used here without a result.
    Q_INVOKABLE bool ResetScriptEngine()
    {
        host->Reset();
        return host->isEnabled();
    }

    QStringList calls;
    QString NickName = QStringLiteral("tarvex");
    // Not owned. makeHost sets it, and it is valid only as long as the host held by the running
    // test.
    ScriptManager *host = nullptr;
};

// Every further event, each recording its name and arguments.
const QByteArray EventScript = FurtherEventHandlers("Record") + R"(Sub onServerLineEvent(line)
Record "line|" & line
End Sub
)";

using Raise = std::function<void(ScriptManager &)>;

} // namespace

// Lets a std::function travel through QVariant as a column of test data. The macro has to stand at
// global scope, so it cannot move into the namespace above.
Q_DECLARE_METATYPE(Raise)

class TestScriptExtras : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void eachEventGetsItsArguments_data();
    void eachEventGetsItsArguments();
    void undefinedEventsRunNothing();
    void eventsWaitForTheHostToBeEnabled();
    void eventFailureIsShownAndIgnored();

    void scriptsTakeOverCommandsByName();
    void overridesEndWithTheScriptsThatMadeThem();
    void overrideNeedsAName();

    void timerRepeatsUntilKilled();
    void resetStopsEveryTimer();
    void timerReplacedUnderItsName();
    void timerWithAFailingProcedureStops();
    void timerArgumentsAreChecked_data();
    void timerArgumentsAreChecked();
    void timerRunsUnderTheTimeLimit();

    void immediateLine_data();
    void immediateLine();
    void immediateStatementsShareTheScriptsGlobals();
    void immediateCanDefineAnEvent();

private:
    void writeFile(const QString &name, const QString &text);
    // The caller owns the host. It refers to m_bot and m_boxes, so it must not outlive the test
    // that made it.
    std::unique_ptr<ScriptManager> makeHost();

    std::unique_ptr<ProgramHome> m_home;
    std::unique_ptr<Bot> m_bot;
    QStringList m_boxes;
};

void TestScriptExtras::init()
{
    // A new home and a new Bot per test, so neither scripts nor recorded calls carry over. No
    // cleanup is needed, as each host is a local variable of its test.
    m_home = std::make_unique<ProgramHome>();
    QVERIFY(m_home->isValid());
    m_bot = std::make_unique<Bot>();
    m_boxes.clear();
}

void TestScriptExtras::writeFile(const QString &name, const QString &text)
{
    QVERIFY(m_home->writeScript(name, text.toUtf8()));
}

std::unique_ptr<ScriptManager> TestScriptExtras::makeHost()
{
    auto host = std::make_unique<ScriptManager>(m_home->path(), nullptr);
    ScriptManager::Ui ui;
    // Adds the place of the error in brackets, so that a check can look for the failing source
    // line as well as the message.
    ui.warning = [this](const QString &, const QString &text, const ScriptManager::ErrorPlace &place) {
        m_boxes.append(text + QStringLiteral(" (") + place.description + u')');
    };
    host->setUi(ui);
    host->AddObject(m_bot.get(), QStringLiteral("BOT"));
    // Must happen before the first Reset: scripts that call SetTimer or OverrideCommand while
    // loading reach the host through this pointer.
    m_bot->host = host.get();
    return host;
}

void TestScriptExtras::eachEventGetsItsArguments_data()
{
    // Each row carries the call to make as a function, so one test body serves events with
    // different numbers of arguments.
    QTest::addColumn<Raise>("raise");
    QTest::addColumn<QString>("expected");
    QTest::newRow("private message") << Raise([](ScriptManager &h) { h.onPrivateMessage("bob", "hi  there "); })
                                     << "private|bob|hi  there ";
    QTest::newRow("notice") << Raise([](ScriptManager &h) { h.onNotice("NickServ", "tarvex", "identify"); })
                            << "notice|NickServ|tarvex|identify";
    QTest::newRow("nick change") << Raise([](ScriptManager &h) { h.onNickChange("bob", "bobby"); }) << "nick|bob|bobby";
    QTest::newRow("kick") << Raise([](ScriptManager &h) { h.onKick("#chat", "bob", "alice", "enough"); })
                          << "kick|#chat|bob|alice|enough";
    QTest::newRow("topic") << Raise([](ScriptManager &h) { h.onTopic("#chat", "alice", "new topic"); })
                           << "topic|#chat|alice|new topic";
    QTest::newRow("mode") << Raise([](ScriptManager &h) { h.onMode("#chat", "alice", "+o bob"); }) << "mode|#chat|alice|+o bob";
    // An empty reason is still passed as an argument, which leaves the bar at the end of
    // "quit|bob|".
    QTest::newRow("quit") << Raise([](ScriptManager &h) { h.onQuit("bob", ""); }) << "quit|bob|";
    QTest::newRow("connect") << Raise([](ScriptManager &h) { h.onConnect("Libera"); }) << "connect|Libera";
    QTest::newRow("disconnect") << Raise([](ScriptManager &h) { h.onDisconnect("Libera"); }) << "disconnect|Libera";
    QTest::newRow("server line") << Raise([](ScriptManager &h) { h.onServerLine(":srv 001 tarvex :Welcome"); })
                                 << "line|:srv 001 tarvex :Welcome";
}

void TestScriptExtras::eachEventGetsItsArguments()
{
    QFETCH(Raise, raise);
    QFETCH(QString, expected);
    writeFile("required.scp", EventScript);
    auto host = makeHost();
    host->Reset();
    raise(*host);
    // Comparing the whole list also proves that raising one event runs no other handler.
    QCOMPARE(m_bot->calls, QStringList{expected});
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptExtras::undefinedEventsRunNothing()
{
    // Only one event is defined; the others are not looked for as procedures at all, so a
    // procedure of another name is never mistaken for one and nothing is reported.
    writeFile("user.scp", "Sub onQuitEvent(nick, reason)\nRecord \"quit \" & nick\nEnd Sub\n"
                          "Sub onServerLine(line)\nRecord \"not an event\"\nEnd Sub\n");
    auto host = makeHost();
    host->Reset();
    // The script has a Sub named onServerLine, the name of this method, but the event's procedure
    // is onServerLineEvent. So "not an event" must not be recorded.
    host->onServerLine("PING :x");
    host->onPrivateMessage("bob", "hi");
    host->onConnect("net");
    host->onQuit("bob", "bye");
    QCOMPARE(m_bot->calls, QStringList{"quit bob"});
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptExtras::eventsWaitForTheHostToBeEnabled()
{
    writeFile("required.scp", EventScript);
    auto host = makeHost();
    // A new host is disabled until its first Reset. The event is dropped rather than kept, as it
    // does not turn up after the load.
    host->onConnect("before any Reset");
    host->Reset();
    host->setEnabled(false);
    host->onServerLine("while off");
    // Switching back on needs no reload; the procedures loaded before are still there.
    host->setEnabled(true);
    host->onServerLine("back on");
    QCOMPARE(m_bot->calls, QStringList{"line|back on"});
}

void TestScriptExtras::eventFailureIsShownAndIgnored()
{
    // The division fails while the argument is being worked out, so Record is never reached and
    // the error belongs to the event procedure.
    writeFile("user.scp", "Sub onNickChangeEvent(oldNick, newNick)\nRecord 1 / 0\nEnd Sub\n");
    auto host = makeHost();
    host->Reset();
    host->onNickChange("a", "b");
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.first().contains("Record 1 / 0"));
    // One failed event must not switch scripting off, or later events would be lost.
    QVERIFY(host->isEnabled());
}

void TestScriptExtras::scriptsTakeOverCommandsByName()
{
    // One name comes with a slash through BOT, the other without one, in capitals and as a bare
    // call. Both must end up in the same form.
    writeFile("user.scp", "BOT.OverrideCommand \"/op\"\nOverrideCommand \"HELP\"\n");
    auto host = makeHost();
    QVERIFY(!host->isOverridden("/op"));
    host->Reset();
    QVERIFY(host->isOverridden("/op"));
    QVERIFY(host->isOverridden("/OP"));
    QVERIFY(host->isOverridden("op"));
    QVERIFY(host->isOverridden("/help"));
    QVERIFY(!host->isOverridden("/kick"));
    // Names are reported in lower case, with the slash and in sorted order: "HELP" was registered
    // second but comes first as "/help".
    QCOMPARE(host->overriddenCommands(), (QStringList{"/help", "/op"}));
    // With scripting off, the built-in commands run again.
    host->setEnabled(false);
    QVERIFY(!host->isOverridden("/op"));
}

void TestScriptExtras::overridesEndWithTheScriptsThatMadeThem()
{
    writeFile("user.scp", "OverrideCommand \"/op\"\n");
    auto host = makeHost();
    host->Reset();
    QVERIFY(host->isOverridden("/op"));
    // Reset reads the files again, so replacing the text on disk is enough to load a different
    // script into the same host.
    writeFile("user.scp", "Dim nothingOverridden\n");
    host->Reset();
    QVERIFY(!host->isOverridden("/op"));
    QVERIFY(host->overriddenCommands().isEmpty());
}

void TestScriptExtras::overrideNeedsAName()
{
    // A slash alone leaves nothing once it is taken off, so the call has to fail instead of
    // registering an empty name.
    writeFile("user.scp", "OverrideCommand \"/\"\n");
    auto host = makeHost();
    host->Reset();
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.first().contains("no command name"));
    QVERIFY(host->overriddenCommands().isEmpty());
}

void TestScriptExtras::timerRepeatsUntilKilled()
{
    // The timer is set as "clock" and killed as "Clock", so this also checks that timer names
    // ignore case. The kill comes after the third Record, which gives exactly three calls.
    writeFile("user.scp", "Dim ticks\nSub OnTick()\nticks = ticks + 1\nRecord \"tick \" & ticks\n"
                          "If ticks = 3 Then KillTimer \"Clock\"\nEnd Sub\nBOT.SetTimer \"clock\", 10, \"OnTick\"\n");
    auto host = makeHost();
    host->Reset();
    QCOMPARE(host->timerNames(), QStringList{"clock"});
    // The waiting macro keeps the event loop running, without which no timer could fire.
    QTRY_COMPARE(m_bot->calls.size(), 3);
    QVERIFY(host->timerNames().isEmpty());
    // Several 10 ms periods: a timer still running would tick again.
    QTest::qWait(60);
    QCOMPARE(m_bot->calls, (QStringList{"tick 1", "tick 2", "tick 3"}));
}

void TestScriptExtras::resetStopsEveryTimer()
{
    writeFile("user.scp", "Sub OnTick()\nRecord \"tick\"\nEnd Sub\nSetTimer \"a\", 10, \"OnTick\"\nSetTimer \"b\", 15, \"OnTick\"\n");
    auto host = makeHost();
    host->Reset();
    QTRY_VERIFY(m_bot->calls.size() >= 2);
    // The new script still defines OnTick but sets no timer. A timer left over from the first load
    // would therefore find its procedure and be noticed.
    writeFile("user.scp", "Sub OnTick()\nRecord \"tick\"\nEnd Sub\n");
    host->Reset();
    QVERIFY(host->timerNames().isEmpty());
    // Counted after the reset, so ticks from before it do not matter.
    const qsizetype seen = m_bot->calls.size();
    // Several 10 ms periods: a timer still running would tick again.
    QTest::qWait(80);
    QCOMPARE(m_bot->calls.size(), seen);
}

void TestScriptExtras::timerReplacedUnderItsName()
{
    // A second SetTimer of the same name (in other case) replaces the first; a procedure that
    // resets the scripts stops its own timer on the way.
    writeFile("user.scp", "Sub First()\nRecord \"first\"\nEnd Sub\nSub Second()\nRecord \"second\"\nResetScriptEngine\nEnd Sub\n"
                          "SetTimer \"t\", 10, \"First\"\nSetTimer \"T\", 10, \"Second\"\n");
    auto host = makeHost();
    host->Reset();
    // "t" and "T" are one timer, so a single name is left although SetTimer was called twice.
    QCOMPARE(host->timerNames().size(), 1);
    QTRY_VERIFY(!m_bot->calls.isEmpty());
    // Several 10 ms periods for the other timer to tick if it were set.
    QTest::qWait(60);
    // Each Reset sets the timer again, so "second" comes once per load, "first" never.
    QVERIFY(!m_bot->calls.contains("first"));
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptExtras::timerWithAFailingProcedureStops()
{
    // The call before the division records that the procedure ran. One "broken" and one box
    // together show a single run that failed.
    writeFile("user.scp", "Sub Broken()\nRecord \"broken\"\nx = 1 / 0\nEnd Sub\nSetTimer \"t\", 10, \"Broken\"\n");
    auto host = makeHost();
    host->Reset();
    QTRY_COMPARE(m_boxes.size(), 1);
    // Several 10 ms periods: a timer still running would fail again.
    QTest::qWait(60);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_bot->calls, QStringList{"broken"});
    // A timer whose procedure fails is removed, so the same error does not return at every
    // interval.
    QVERIFY(host->timerNames().isEmpty());
}

void TestScriptExtras::timerArgumentsAreChecked_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("problem");
    QTest::newRow("no name") << "SetTimer \"\", 10, \"OnTick\"" << "needs a name";
    QTest::newRow("zero interval") << "SetTimer \"t\", 0, \"OnTick\"" << "at least 1 millisecond";
    // The procedure is looked up when the timer is set, so a misspelt name is reported at once and
    // not at the first tick.
    QTest::newRow("missing procedure") << "SetTimer \"t\", 10, \"NoSuchSub\"" << "no procedure \"NoSuchSub\"";
}

void TestScriptExtras::timerArgumentsAreChecked()
{
    QFETCH(QString, call);
    QFETCH(QString, problem);
    // OnTick exists in every row, so only the fault named by the row can be the cause of the box.
    writeFile("user.scp", "Sub OnTick()\nEnd Sub\n" + call + "\n");
    auto host = makeHost();
    host->Reset();
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes.first().contains(problem), qPrintable(m_boxes.first()));
    // A refused call must leave nothing behind, not even a timer that never fires.
    QVERIFY(host->timerNames().isEmpty());
}

void TestScriptExtras::timerRunsUnderTheTimeLimit()
{
    // The loop has no exit, so only the host's time limit can end it. "start" is recorded before
    // it to show that the procedure was entered.
    writeFile("user.scp", "Sub Forever()\nRecord \"start\"\nDo\nLoop\nEnd Sub\nSetTimer \"t\", 10, \"Forever\"\n");
    auto host = makeHost();
    host->Reset();
    // The wait has to be longer than the limit itself, hence the added five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, ScriptManager::RunTimeLimitMs + 5000);
    QCOMPARE(m_bot->calls, QStringList{"start"});
    QVERIFY(host->timerNames().isEmpty());
}

void TestScriptExtras::immediateLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // Multiplication binds first: 1 + 6 gives 7, where plain left-to-right working would give 9.
    QTest::newRow("expression") << "? 1 + 2 * 3" << "7";
    // No blank is needed after the question mark.
    QTest::newRow("text") << "?\"a\" & \"b\"" << "ab";
    QTest::newRow("BOT member") << "? BOT.NickName" << "tarvex";
    QTest::newRow("global member") << "? UCase(NickName)" << "TARVEX";
    QTest::newRow("boolean") << "? 1 < 2" << "True";
    // An object has no text value here, so its class name is shown in angle brackets. Nothing,
    // Empty and Null each get a word of their own in the rows below.
    QTest::newRow("object") << "? BOT" << "<Bot>";
    QTest::newRow("Nothing") << "? Nothing" << "Nothing";
    QTest::newRow("Empty") << "? Empty" << "Empty";
    QTest::newRow("Null") << "? Null" << "Null";
    QTest::newRow("array") << "? Array(1, 2)" << "<Array>";
    QTest::newRow("statement") << "Record \"from the window\"" << "";
    QTest::newRow("run-time error") << "? 1 / 0" << "Error 11: Division by zero";
    QTest::newRow("syntax error") << "? 1 +" << "Error 1023: Expected expression";
    QTest::newRow("unknown member") << "? BOT.NoSuchThing" << "Error 438: Object doesn't support this property or method";
    // Blanks alone are neither an expression nor an error; the answer is empty, as for a
    // statement.
    QTest::newRow("blank line") << "   " << "";
}

void TestScriptExtras::immediateLine()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    auto host = makeHost();
    // No script file was written, yet Reset still enables the host, so the immediate runner works
    // without any scripts.
    host->Reset();
    QCOMPARE(host->runImmediate(line), expected);
    // Errors come back to the window, never as a box.
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptExtras::immediateStatementsShareTheScriptsGlobals()
{
    // Loading sets counter to 41. The typed statement raises it to 42, and the event procedure
    // must see that value, which proves that both use the same globals.
    writeFile("user.scp", "Dim counter\ncounter = 41\nSub onQuitEvent(nick, reason)\nRecord \"counter \" & counter\nEnd Sub\n");
    auto host = makeHost();
    host->Reset();
    QCOMPARE(host->runImmediate("? counter"), QString("41"));
    QCOMPARE(host->runImmediate("counter = counter + 1"), QString());
    host->onQuit("bob", "");
    QCOMPARE(m_bot->calls, QStringList{"counter 42"});
    // A second Reset forgets what the window did, as it forgets the scripts' own state.
    host->Reset();
    // Back to 41, because the reload ran the script's top-level code again on fresh globals.
    QCOMPARE(host->runImmediate("? counter"), QString("41"));
}

void TestScriptExtras::immediateCanDefineAnEvent()
{
    auto host = makeHost();
    host->Reset();
    // Raised before the procedure exists, so it records nothing; only the second call may produce
    // "hello net".
    host->onConnect("net");
    // Colons take the place of line breaks, so a whole procedure fits on one line. The next
    // onConnect must find it without a Reset, so the defined events cannot be fixed at load time.
    QCOMPARE(host->runImmediate("Sub onConnectEvent(network) : Record \"hello \" & network : End Sub"), QString());
    host->onConnect("net");
    QCOMPARE(m_bot->calls, QStringList{"hello net"});
}

QTEST_GUILESS_MAIN(TestScriptExtras)
#include "tst_script_extras.moc"
