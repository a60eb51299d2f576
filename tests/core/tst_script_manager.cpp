// The script host on the real engine, with script files in a temporary program directory and a
// recording object registered as "BOT".
#include "core/ScriptManager.h"
#include "tests/core/BotUserStandIn.h"
#include "protocol/SocketRouter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// What scripts write through "BOT".
class Recorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString NickName MEMBER NickName)
public:
    // Q_INVOKABLE is what lets the script engine reach this method by name. The calls are kept in
    // order, so a test can compare the whole list and notice a missing, doubled or misplaced
    // event.
    Q_INVOKABLE void Record(const QString &line) { calls.append(line); }
    QStringList calls;
    // The join procedure reads this without the "BOT." prefix, so its value at the end of a
    // "join|" record proves that members resolve as global names too.
    QString NickName = QStringLiteral("tarvex");
};

// A window object as the command procedures receive it.
class WindowObject : public QObject
{
    Q_OBJECT
public:
    // Scripts read the name back as ChannelWindow.objectName, which tells the test which window
    // object reached the procedure.
    explicit WindowObject(const QString &name) { setObjectName(name); }
};


// One procedure per event, each recording its name and arguments, half through "BOT." and half
// through the global member names.
const char *const RecordingScript = R"(Sub onChannelMessageEvent(szSender, szChannel, szLine)
BOT.Record "message|" & szSender & "|" & szChannel & "|" & szLine
End Sub
Sub onConnectionStatusChangeEvent(Status)
Record "status|" & TypeName(Status) & "|" & CStr(Status)
End Sub
Sub onNotifyListEvent(szNotifyList)
BOT.Record "notify|" & szNotifyList
End Sub
Sub onChannelJoinEvent(szChannel, szNick)
Record "join|" & szChannel & "|" & szNick & "|" & NickName
End Sub
Sub onChannelPartEvent(szChannel, szNick)
BOT.Record "part|" & szChannel & "|" & szNick
End Sub
Sub onBotCommandEvent(UserOb, szCommand, szParams)
UserOb.Send "ok " & szCommand
Record "bot|" & UserOb.User & "|" & szCommand & "|" & szParams
End Sub
Sub onCTCPCommandEvent(szSender, szCommand, szParams)
BOT.Record "ctcp|" & szSender & "|" & szCommand & "|" & szParams
End Sub
Sub onChanCommandEvent(ChannelWindow, szCommand, szParams)
Record "chan|" & ChannelWindow.objectName & "|" & szCommand & "|" & szParams
End Sub
Sub onMsgCommandEvent(MessageWindow, szCommand, szParams)
BOT.Record "msg|" & MessageWindow.objectName & "|" & szCommand & "|" & szParams
End Sub
Sub onConsoleCommandEvent(ConsoleWindow, szCommand, szParams)
Record "console|" & ConsoleWindow.objectName & "|" & szCommand & "|" & szParams
End Sub
)";

// One error box as the host asked for it, filled by the warning callback that makeHost() installs.
struct SeenBox {
    QString title;
    QString text;
    // Sampled while the box is being shown. After the call the router has been released again, so
    // a later look could not tell whether events were held.
    bool eventsHeld = false;
    QString place;   // "file:line"
};

} // namespace

// Each test writes script files, creates a host with makeHost(), calls Reset() to load them and
// then calls event methods directly. What the scripts did is read from m_bot->calls, and what went
// wrong from m_boxes. Files have to be written before the Reset() that should see them.
class TestScriptManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so no row sees the
    // files, calls or boxes of another.
    void init();
    void eventProceduresGetTheirArguments();
    void disabledHostCallsNothing();
    void enabledWithoutCodeFindsNoProcedure();
    void resetDiscardsOldCodeAndGlobals();
    void resetLoadsWhatIsThere_data();
    void resetLoadsWhatIsThere();
    void syntaxErrorIsReportedOnceWithItsLine();
    void missingProcedure_data();
    void missingProcedure();
    void procedureDefinedByRunningCodeIsCalledFromThen();
    void runTimeError_data();
    void runTimeError();
    void errorsNameTheFileOfTheirLine();
    void objectsAreKeyedByName();
    void scriptBoxesHoldComponentEvents();

private:
    // Takes text with plain "\n" line ends and replaces a file of the same name.
    void writeFile(const QString &name, const QString &text);
    // A host with the recorder as "BOT" and every box recorded.
    std::unique_ptr<ScriptManager> makeHost();
    // Runs every event method once with recognisable arguments.
    void callAll(ScriptManager &host, QList<bool> *results = nullptr);

    // The host is a local variable of each test and holds pointers to the recorder and the router.
    // Keeping those two here lets them outlive it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Recorder> m_bot;
    std::unique_ptr<SocketRouter> m_router;
    QList<SeenBox> m_boxes;
    // The three windows carry different names, so a record shows if one was passed in place of
    // another. They keep no state between tests and init() leaves them alone.
    WindowObject m_channel{QStringLiteral("chan")};
    WindowObject m_message{QStringLiteral("messg")};
    WindowObject m_console{QStringLiteral("WConsole")};
    BotUserStandIn m_user;
};

void TestScriptManager::init()
{
    // Replacing the pointer destroys the previous directory together with its files, so each test
    // starts with no scripts at all.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_bot = std::make_unique<Recorder>();
    m_router = std::make_unique<SocketRouter>();
    m_boxes.clear();
    m_user.sent.clear();
}

void TestScriptManager::writeFile(const QString &name, const QString &text)
{
    QFile file(QDir(m_dir->path()).filePath(name));
    // A failed QVERIFY returns from this helper only. The calling test is marked as failed but
    // carries on with its next statement.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Scripts reach the host with Windows line ends: "a\nb" is stored as "a\r\nb". Text that
    // already had "\r\n" would end up with a doubled "\r". The file is closed when the function
    // returns, so its content is on disk before a host reads it.
    file.write(QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8());
}

std::unique_ptr<ScriptManager> TestScriptManager::makeHost()
{
    auto host = std::make_unique<ScriptManager>(m_dir->path(), m_router.get());
    ScriptManager::Ui ui;
    // The callback runs while the host reports the error, which is why it asks the router here.
    // File and line are joined to one string, such as "required.scp:3", to be compared in one
    // step.
    ui.warning = [this](const QString &title, const QString &text, const ScriptManager::ErrorPlace &place) {
        m_boxes.append({title, text, m_router->isHolding(), place.file + ':' + QString::number(place.line)});
    };
    // Set before the host is handed out, because Reset() can already report errors while it loads
    // the files.
    host->setUi(ui);
    host->AddObject(m_bot.get(), QStringLiteral("BOT"));
    return host;
}

// The list receives the results of the four methods whose return value is kept, in the order
// notify, join, part, bot. The order matters to callers that compare it.
void TestScriptManager::callAll(ScriptManager &host, QList<bool> *results)
{
    // The double space and the trailing space would be lost if the line were trimmed or split on
    // its way to the script.
    host.onChannelMessage("bob", "#tarvex", "hello  there ");
    host.onConnectionStatusChange(true);
    const bool notify = host.onNotifyList("bob carol");
    const bool join = host.onChannelJoin("#tarvex", "carol");
    const bool part = host.onChannelPart("#tarvex", "dave");
    const bool bot = host.onBotCommands(&m_user, "say", "#tarvex hi");
    // The control character at the end has to arrive unchanged as well.
    host.onCTCPCommand("bob", "PING", QStringLiteral("123 456\x01"));
    host.onChanCommands(&m_channel, "/SLap", "bob  hard");
    // An empty parameter string still has to be passed as an argument; its record then ends in a
    // bare "|".
    host.onMsgCommands(&m_message, "/Time", "");
    host.onConsoleCommands(&m_console, "/friends", "all");
    if (results)
        *results = {notify, join, part, bot};
}

void TestScriptManager::eventProceduresGetTheirArguments()
{
    writeFile("required.scp", RecordingScript);
    auto host = makeHost();
    host->Reset();
    QVERIFY(host->isEnabled());
    QList<bool> results;
    callAll(*host, &results);
    // TypeName shows that the status arrives as a real Boolean and not as a number or text. In
    // "chan|chan|" the first word comes from the script and the second is the window's objectName.
    QCOMPARE(m_bot->calls, QStringList({
                               "message|bob|#tarvex|hello  there ",
                               "status|Boolean|True",
                               "notify|bob carol",
                               "join|#tarvex|carol|tarvex",
                               "part|#tarvex|dave",
                               "bot|alice|say|#tarvex hi",
                               QStringLiteral("ctcp|bob|PING|123 456\x01"),
                               "chan|chan|/SLap|bob  hard",
                               "msg|messg|/Time|",
                               "console|WConsole|/friends|all",
                           }));
    // The bot procedure called Send on the object it was given, so scripts work on the caller's
    // own user object and not on a description of it.
    QCOMPARE(m_user.sent, QStringList({"ok say"}));
    QCOMPARE(results, QList<bool>({true, true, true, true}));
    QVERIFY(m_boxes.isEmpty());

    m_bot->calls.clear();
    host->onConnectionStatusChange(false);
    QCOMPARE(m_bot->calls, QStringList({"status|Boolean|False"}));
}

void TestScriptManager::disabledHostCallsNothing()
{
    writeFile("required.scp", RecordingScript);
    auto host = makeHost();
    QVERIFY(!host->isEnabled());   // created disabled: nothing runs before the first Reset
    QList<bool> results;
    callAll(*host, &results);
    QVERIFY(m_bot->calls.isEmpty());
    // A disabled host answers true although nothing ran. An enabled host without a matching
    // procedure answers false, as enabledWithoutCodeFindsNoProcedure() shows, so callers can tell
    // the two apart.
    QCOMPARE(results, QList<bool>({true, true, true, true}));

    host->Reset();
    host->setEnabled(false);   // switched off keeps the code but calls nothing
    callAll(*host);
    QVERIFY(m_bot->calls.isEmpty());
    // No Reset() comes in between: the procedures loaded earlier are callable again at once.
    host->setEnabled(true);
    host->onNotifyList("back");
    QCOMPARE(m_bot->calls, QStringList({"notify|back"}));
}

void TestScriptManager::enabledWithoutCodeFindsNoProcedure()
{
    writeFile("required.scp", RecordingScript);
    auto host = makeHost();
    host->setEnabled(true);   // the "scripton" button before any Reset: no code loaded
    QList<bool> results;
    callAll(*host, &results);
    QVERIFY(m_bot->calls.isEmpty());
    // Missing code is no error for the user: the methods return false and no box appears.
    QCOMPARE(results, QList<bool>({false, false, false, false}));
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptManager::resetDiscardsOldCodeAndGlobals()
{
    // This procedure reads counter, which user.scp declares. Both files share one global
    // namespace, so the record is "first|41" once user.scp has run.
    writeFile("required.scp", "Sub onNotifyListEvent(s)\nRecord \"first|\" & counter\nEnd Sub\n"
                              "Sub onChannelPartEvent(c, n)\nRecord \"old part\"\nEnd Sub\n");
    writeFile("user.scp", "Dim counter\ncounter = 41\nSub Bump()\ncounter = counter + 1\nEnd Sub\n");
    auto host = makeHost();
    host->Reset();
    host->onNotifyList("x");
    QCOMPARE(m_bot->calls, QStringList({"first|41"}));

    // Edited files take effect at the next Reset only.
    writeFile("required.scp", "Sub onNotifyListEvent(s)\nRecord \"second|\" & counter & \"|\" & TypeName(counter)\nEnd Sub\n");
    // With user.scp gone, nothing declares or sets counter after the next Reset(), so a value that
    // survived would show.
    QFile::remove(QDir(m_dir->path()).filePath("user.scp"));
    host->onNotifyList("x");
    QCOMPARE(m_bot->calls.last(), QStringLiteral("first|41"));

    m_bot->calls.clear();
    host->Reset();
    host->onNotifyList("x");
    QVERIFY(!host->onChannelPart("#c", "n"));   // the old procedure is gone
    // The new code finds counter without a value: it joins as an empty string and TypeName calls
    // it Empty. Had the old globals survived, the record would be "second|41|" and a number type.
    QCOMPARE(m_bot->calls, QStringList({"second||Empty"}));
}

// The rows cover the four combinations of present and absent files. The expected list gives the
// order of loading as well.
void TestScriptManager::resetLoadsWhatIsThere_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("user");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("both files") << true << true << QStringList({"required", "user"});
    QTest::newRow("only user.scp") << false << true << QStringList({"user"});
    QTest::newRow("only required.scp") << true << false << QStringList({"required"});
    QTest::newRow("neither") << false << false << QStringList();
}

void TestScriptManager::resetLoadsWhatIsThere()
{
    QFETCH(bool, required);
    QFETCH(bool, user);
    QFETCH(QStringList, expected);
    // Each file's global code records that it ran, required.scp first.
    if (required)
        writeFile("required.scp", "Record \"required\"\n");
    if (user)
        writeFile("user.scp", "Record \"user\"\n");
    auto host = makeHost();
    host->Reset();
    // Reset() enables the host even when there was no file to load, and an absent file brings no
    // box.
    QVERIFY(host->isEnabled());
    QCOMPARE(m_bot->calls, expected);
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptManager::syntaxErrorIsReportedOnceWithItsLine()
{
    // The string on the third line is never closed, so the whole file fails to parse. The two
    // leading spaces are there to check that the reported line is quoted as written.
    writeFile("required.scp", "Sub onNotifyListEvent(s)\nRecord \"never\"\n  If s Then Record \"x\n"
                              "End Sub\n");
    writeFile("user.scp", "Sub onChannelPartEvent(c, n)\nRecord \"user code still loads\"\nEnd Sub\n");
    auto host = makeHost();
    host->Reset();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Script Error"));
    // Three spaces follow the exclamation mark: one from the message and two from the indentation
    // of the script line.
    QCOMPARE(m_boxes.first().text, QStringLiteral("There was an error in your script!   If s Then Record \"x"));
    QCOMPARE(m_boxes.first().place, QStringLiteral("required.scp:3"));
    QVERIFY(m_boxes.first().eventsHeld);
    // The hold must end with the box, or the router would go on keeping events back.
    QVERIFY(!m_router->isHolding());
    QVERIFY(host->isEnabled());
    QVERIFY(host->onChannelPart("#c", "n"));
    QVERIFY(!host->onNotifyList("x"));   // nothing of the broken file was kept
    QCOMPARE(m_bot->calls, QStringList({"user code still loads"}));
    // Calling an event whose procedure was lost with the broken file adds no second box.
    QCOMPARE(m_boxes.size(), 1);
}

void TestScriptManager::missingProcedure_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("no procedures") << QString();
    // The procedures exist but take one parameter, while the events pass three and two. The
    // expected outcome is the same as for no procedure.
    QTest::newRow("wrong number of parameters")
        << QStringLiteral("Sub onChannelMessageEvent(a)\nEnd Sub\nSub onChannelJoinEvent(a)\nEnd Sub\n");
}

void TestScriptManager::missingProcedure()
{
    QFETCH(QString, script);
    writeFile("required.scp", script);
    auto host = makeHost();
    host->Reset();
    host->onChannelMessage("bob", "#c", "hi");            // guarded: returns normally
    QVERIFY(!host->onChannelJoin("#c", "bob"));           // unguarded: the failure reaches the caller
    QVERIFY(m_boxes.isEmpty());                           // the engine reports no missing procedure
    QVERIFY(host->isEnabled());
}

// An event without a procedure is skipped without asking the engine each time; code that ran
// (ExecuteGlobal) may have defined one since.
void TestScriptManager::procedureDefinedByRunningCodeIsCalledFromThen()
{
    // Inside a script string a doubled quote stands for one quote, and vbCrLf separates the lines.
    // The first ExecuteGlobal thus defines a three-line Sub that records "message|" and its third
    // argument; the second does the same for onQuitEvent and its first argument.
    writeFile("required.scp", "Sub onNotifyListEvent(s)\n"
                              "ExecuteGlobal \"Sub onChannelMessageEvent(a, b, c)\" & vbCrLf & \"Record \"\"message|\"\" & c\" & vbCrLf & \"End Sub\"\n"
                              "ExecuteGlobal \"Sub onQuitEvent(a, b)\" & vbCrLf & \"Record \"\"quit|\"\" & a\" & vbCrLf & \"End Sub\"\n"
                              "End Sub\n");
    auto host = makeHost();
    host->Reset();
    // These two early calls are needed: they make the host meet the missing procedures first.
    // Without them the test would pass even if an absence were remembered for good.
    host->onChannelMessage("bob", "#c", "before");
    host->onQuit("bob", "before");
    QVERIFY(m_bot->calls.isEmpty());
    QVERIFY(host->onNotifyList("x"));
    host->onChannelMessage("bob", "#c", "after");
    host->onQuit("carol", "after");
    // The message procedure records its text, "after", and the quit procedure its nickname,
    // "carol".
    QCOMPARE(m_bot->calls, QStringList({"message|after", "quit|carol"}));
    QVERIFY(m_boxes.isEmpty());
}

void TestScriptManager::runTimeError_data()
{
    QTest::addColumn<bool>("guarded");
    QTest::newRow("guarded") << true;
    QTest::newRow("unguarded") << false;
}

void TestScriptManager::runTimeError()
{
    QFETCH(bool, guarded);
    writeFile("required.scp", "Sub onChannelMessageEvent(a, b, c)\nRecord \"before\"\nx = 1 / 0\n"
                              "Record \"after\"\nEnd Sub\n"
                              "Sub onChannelJoinEvent(a, b)\nRecord \"before\"\nx = 1 / 0\nRecord \"after\"\nEnd Sub\n");
    auto host = makeHost();
    host->Reset();
    // QVERIFY inside the lambda leaves only the lambda, so a failure there does not stop the test
    // itself.
    const auto call = [&] {
        if (guarded)
            host->onChannelMessage("bob", "#c", "hi");
        else
            QVERIFY(!host->onChannelJoin("#c", "bob"));
    };
    call();
    // "after" is absent because the error ends the procedure at the failing statement; what ran
    // before it stays done.
    QCOMPARE(m_bot->calls, QStringList({"before"}));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("There was an error in your script! x = 1 / 0"));
    QCOMPARE(m_boxes.first().place, guarded ? QStringLiteral("required.scp:3") : QStringLiteral("required.scp:8"));
    // The failing code stays and the host stays enabled.
    QVERIFY(host->isEnabled());
    call();
    QCOMPARE(m_bot->calls, QStringList({"before", "before"}));
    // Each failing call brings its own box, so a repeated error is not silenced.
    QCOMPARE(m_boxes.size(), 2);
}

void TestScriptManager::errorsNameTheFileOfTheirLine()
{
    // An event procedure of required.scp fails inside a function of user.scp; user.scp's own
    // global statements fail at load.
    writeFile("required.scp", "Sub onChannelJoinEvent(a, b)\nRecord Half(0)\nEnd Sub\n");
    writeFile("user.scp", "Dim ready\nready = CLng(\"many\")\nFunction Half(n)\n  Half = 1 / n\nEnd Function\n");
    auto host = makeHost();
    host->Reset();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.last().place, QStringLiteral("user.scp:2"));
    QVERIFY(!host->onChannelJoin("#c", "bob"));
    QCOMPARE(m_boxes.size(), 2);
    // The place is that of the failing statement, 1 / n with n = 0, and not that of the
    // required.scp line that called Half.
    QCOMPARE(m_boxes.last().place, QStringLiteral("user.scp:4"));
    QCOMPARE(m_boxes.last().text, QStringLiteral("There was an error in your script!   Half = 1 / n"));
}

void TestScriptManager::objectsAreKeyedByName()
{
    writeFile("user.scp", "Record TypeName(BOT) & \"|\" & TypeName(Other)\n");
    auto host = makeHost();
    Recorder other;
    QVERIFY(!host->AddObject(&other, QStringLiteral("bot")));   // the name is taken, in any case
    QVERIFY(host->AddObject(&other, QStringLiteral("Other")));
    QVERIFY(!host->AddObject(nullptr, QStringLiteral("Nothing")));
    QVERIFY(m_bot->calls.isEmpty());
    host->Reset();   // objects become visible to scripts at Reset
    QCOMPARE(m_bot->calls, QStringList({"Recorder|Recorder"}));

    std::vector<std::unique_ptr<QObject>> many;
    // Starts at 2 for "BOT" and "Other", the names accepted so far; the refused ones do not count.
    // The names in the loop are all different, so a refusal there can only come from the limit,
    // and the last two attempts have to fail.
    int added = 2;
    for (int i = 0; i < ScriptManager::MaxObjects; ++i) {
        many.push_back(std::make_unique<QObject>());
        added += host->AddObject(many.back().get(), QStringLiteral("o%1").arg(i)) ? 1 : 0;
    }
    QCOMPARE(added, ScriptManager::MaxObjects);
}

void TestScriptManager::scriptBoxesHoldComponentEvents()
{
    // The record joins both answers, so one line shows that each box returned its value to the
    // running script.
    writeFile("required.scp", "Sub onConsoleCommandEvent(w, c, p)\n"
                              "Record MsgBox(\"Really?\", vbYesNo + vbQuestion, \"Ask\") & \"|\" & InputBox(\"Name?\", \"Who\", \"bob\")\n"
                              "End Sub\n");
    auto host = makeHost();
    QStringList shown;
    ScriptManager::Ui ui;
    ui.messageBox = [&](const QString &prompt, int buttons, const QString &title) {
        // The buttons arrive as the sum the script passed: vbYesNo is 4 and vbQuestion 32, hence
        // 36. The last field is the router's state during the box, 1 when events are held.
        shown << QStringLiteral("%1|%2|%3|%4").arg(prompt).arg(buttons).arg(title).arg(m_router->isHolding());
        return 6;   // vbYes
    };
    ui.inputBox = [&](const QString &prompt, const QString &title, const QString &defaultText) {
        // The three strings go in together, so a "%" in one of them is not taken for a place
        // marker; only %4 is left for the state.
        shown << QStringLiteral("%1|%2|%3|%4").arg(prompt, title, defaultText).arg(m_router->isHolding());
        return QStringLiteral("carol");
    };
    host->setUi(ui);
    host->Reset();
    host->onConsoleCommands(&m_console, "/ask", "");
    QCOMPARE(shown, QStringList({"Really?|36|Ask|1", "Name?|Who|bob|1"}));
    QCOMPARE(m_bot->calls, QStringList({"6|carol"}));
    // Once the procedure has returned, both holds must have been released.
    QVERIFY(!m_router->isHolding());
}

// Runs without a GUI application, which is possible because boxes are plain callbacks here.
QTEST_GUILESS_MAIN(TestScriptManager)
#include "tst_script_manager.moc"
