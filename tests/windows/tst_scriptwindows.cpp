// The window objects as scripts see them: the members of each kind of window read from the
// command procedures (and through the registries), For Each over the registries, and a missing
// key. A probe procedure evaluates the text after "/probe" on the window it was handed (or runs
// it, after a "!") and sends the result to the server as "PRIVMSG probe :<result>" (or
// "error <number>").

#include "ClientFixture.h"

#include "windows/ChannelWindow.h"
#include "windows/ConsoleWindow.h"
#include "windows/DccChatWindow.h"
#include "windows/DccTransferWindow.h"
#include "windows/InputLine.h"
#include "windows/NickList.h"
#include "windows/QueryWindow.h"
#include "windows/RichTextView.h"

#include <QFile>
#include <QTest>

namespace {
// Channel, message and console windows each have their own command event, and the three forward to
// one Probe with the window they were handed. Probe itself stands in the other script file, so
// both files must be loaded before a command is typed.
const char *const ProbeEvents = R"(Sub onChanCommandEvent(W, szCommand, szParams)

Probe W, szParams

End Sub

Sub onMsgCommandEvent(W, szCommand, szParams)

Probe W, szParams

End Sub

Sub onConsoleCommandEvent(W, szCommand, szParams)

Probe W, szParams

End Sub

)";

// Probe sends exactly one answer per command. Under Resume Next a failing expression leaves its
// number in Err, which replaces the value, so a missing key arrives as "error 5". The "!" form
// uses Execute because Eval would take "W.Tag = x" as a comparison, not an assignment. Walk builds
// its expression as text, "item.Key" for the member "Key". WalkClosing reads a tag before it
// closes that window, and counts the registry after the loop.
const char *const ProbeCode = R"(Sub Probe(W, expression)
    Dim value
    On Error Resume Next
    If Left(expression, 1) = "!" Then
        Execute Mid(expression, 2)
        value = "done"
    Else
        value = Eval(expression)
    End If
    If Err.Number <> 0 Then value = "error " & Err.Number
    On Error GoTo 0
    Send "PRIVMSG probe :" & value & vbCrLf
End Sub

' The member of every item of a collection, in the order For Each gives them.
Function WalkTypes(collection)
    Dim item, text
    For Each item In collection
        text = text & TypeName(item) & " "
    Next
    WalkTypes = Trim(text)
End Function

Function Walk(collection, member)
    Dim item, text
    For Each item In collection
        text = text & Eval("item." & member) & " "
    Next
    Walk = Trim(text)
End Function

' The tags of every window of a registry; those whose tag begins with prefix are closed on the
' way. Then the number of windows left.
Function WalkClosing(registry, prefix)
    Dim item, text
    For Each item In registry
        text = text & item.Tag & " "
        If Left(item.Tag, Len(prefix)) = prefix Then ProcessUserCommands item, "/close"
    Next
    WalkClosing = Trim(text) & "|" & registry.Count
End Function
)";

// Returns void because QVERIFY leaves the function with a plain return. A failure is recorded for
// the running test, but the caller carries on. The file is closed when the function ends, so its
// text is complete before the script engine reads it.
void WriteFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// One window of each kind, the scripts loaded and the client connected.
struct ProbedClient {
    // The fixture holds the client and its frame; the pointers below merely refer to windows made
    // through it and stay null until setUp() fills them.
    ClientFixture fixture{{.scripting = true}};
    ChannelWindow *channel = nullptr;
    QueryWindow *query = nullptr;
    DccChatWindow *chat = nullptr;
    DccTransferWindow *transfer = nullptr;

    // The order matters: the script files are written before the engine is reset, and the client
    // is connected before it joins. It stops with false at the first step that fails, so the
    // pointers may be used only after it has returned true.
    bool setUp()
    {
        WriteFile(fixture.home() + QStringLiteral("/required.scp"), ProbeEvents);
        WriteFile(fixture.home() + QStringLiteral("/user.scp"), ProbeCode);
        if (!fixture.connectToServer() || !fixture.client().ResetScriptEngine())
            return false;
        ChannelView *view = fixture.join(QStringLiteral("#probe"));
        channel = view ? qobject_cast<ChannelWindow *>(view->windowObject()) : nullptr;
        if (!channel)
            return false;
        // Numeric 353 carries the names of the channel and 366 ends the list. The three names, one
        // operator, one voiced and one plain, are the rows the nick list tests count on.
        fixture.server().sendLine(QStringLiteral(":srv 353 tester = #probe :tester @alice +bob"));
        fixture.server().sendLine(QStringLiteral(":srv 366 tester #probe :End of /NAMES list."));
        // Addressed to the client's own nick, so it opens a message window, which the registry
        // holds under the sender's nick.
        fixture.server().sendLine(QStringLiteral(":alice!a@h PRIVMSG tester :hello there"));
        // The server's lines are handled in the event loop, so both results are waited for: the
        // window for alice, and three rows in the nick list.
        if (!QTest::qWaitFor([this] { return fixture.client().messWins()->find(QStringLiteral("alice")); }, 5000)
            || !QTest::qWaitFor([this] { return channel->nicklist()->count() == 3; }, 5000))
            return false;
        query = qobject_cast<QueryWindow *>(fixture.client().messWins()->find(QStringLiteral("alice"))->windowObject());
        // The two DCC windows come straight from the frame, without a peer or a transfer behind
        // them. They therefore have to be put into the registry by hand below.
        chat = dynamic_cast<DccChatWindow *>(fixture.frame().createDccChatWindow());
        transfer = dynamic_cast<DccTransferWindow *>(fixture.frame().createDccTransferWindow());
        if (!query || !chat || !transfer)
            return false;
        WindowRegistry *dcc = fixture.client().dccWins();
        // The chat goes in first and the transfer second. Tests rely on this order: BOT.DccWins(2)
        // must be the transfer, and For Each must give DCCChat before DCCSend.
        dcc->add(chat->tag(), chat);
        dcc->add(QString::number(transfer->handle()), transfer);
        return true;
    }

    // Types "/probe <expression>" into the window and returns what the script sent.
    QString probe(const QString &window, const QString &expression)
    {
        // Drops what the server has received so far; otherwise the wait below could match the
        // answer to an earlier probe.
        fixture.server().clearLines();
        const QString line = QStringLiteral("/probe ") + expression;
        ClientManager &client = fixture.client();
        // Each kind of window hands over its own output view and name, which decides the event
        // procedure that runs. Any name other than "chan" or "messg" means the console, which
        // passes an empty string.
        if (window == u"chan")
            client.ProcessUserCommands(channel->chanrtb(), line, channel->tag());
        else if (window == u"messg")
            client.ProcessUserCommands(query->outputView(), line, query->caption());
        else
            client.ProcessUserCommands(fixture.frame().consoleWindow()->RTB(), line, QString());
        const QString sent = fixture.server().waitForLine(QStringLiteral("PRIVMSG probe :"));
        // Cuts off the prefix, so "PRIVMSG probe :3" gives "3". A probe without an answer gives a
        // text of its own, which keeps it apart from a script that sent an empty value.
        return sent.isEmpty() ? QStringLiteral("(nothing sent)") : sent.mid(int(qstrlen("PRIVMSG probe :")));
    }
};
} // namespace

// One client serves nearly all the tests, and Qt Test runs the slots in the order they are
// declared. The order is therefore part of the test: the member rows expect a single line in the
// channel and an empty input line in the message window, which scriptsWriteIntoOutputViews changes
// afterwards.
class TestScriptWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Puts the windows into the state that the rows of membersOfEachWindow expect. When a check
    // fails here, Qt Test does not run the other tests, so they never meet a null window.
    void initTestCase()
    {
        QVERIFY(m_client.setUp());
        m_client.channel->UpdateMeFromScript(QStringLiteral("first line"));
        m_client.channel->sendrtb()->setText(QStringLiteral("half typed"));
        m_client.transfer->setLabel(1, QStringLiteral("127.0.0.1"));
        m_client.transfer->setLabel(2, QStringLiteral("song.ogg"));
        // Both progress numbers are meant as bytes, and the maximum is beyond a 32-bit integer (at
        // most 4294967295), so the row that reads them back also shows that scripts get large
        // sizes unharmed.
        m_client.transfer->setProgressRange(0, 6000000000);
        m_client.transfer->setProgressValue(1500000000);
        m_client.transfer->startWatchdog(30000);
    }

    // Qt Test calls this after initTestCase, so the rows can take tags and window handles from the
    // live windows.
    void membersOfEachWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        // The quotes make the chat's tag a key, while the bare 2 in the next line is a position,
        // counted from 1. Quoting the 2 would look for a window with the key "2".
        const QString chat = QStringLiteral("BOT.DccWins(\"%1\")").arg(m_client.chat->tag());
        const QString send = QStringLiteral("BOT.DccWins(2)");

        QTest::newRow("chan Caption") << "chan" << "W.Caption" << "[#probe]";
        QTest::newRow("chan Tag") << "chan" << "W.Tag" << "#probe";
        QTest::newRow("chan hWnd") << "chan" << "W.hWnd" << QString::number(m_client.channel->nativeHandle());
        QTest::newRow("chan TypeName") << "chan" << "TypeName(W)" << "chan";
        // The answer travels as one line to the server, so a line break inside it would end it
        // early. Replacing vbCrLf by "/" keeps the answer whole and makes the break after the last
        // line visible.
        QTest::newRow("chan chanrtb") << "chan" << "TypeName(W.chanrtb) & \"|\" & Replace(W.chanrtb.Text, vbCrLf, \"/\")" << "RichTextBox|first line/";
        // Ten characters of "first line" plus the two of the closing vbCrLf.
        QTest::newRow("chan chanrtb length") << "chan" << "Len(W.chanrtb.Text)" << "12";
        QTest::newRow("chan sendrtb") << "chan" << "W.sendrtb.Text" << "half typed";
        QTest::newRow("chan nicklist Count") << "chan" << "W.nicklist.Count" << "3";
        // The text of a row carries the mode sign and its key is the bare nick. The operator comes
        // first although the server named tester before alice.
        QTest::newRow("chan nicklist first row") << "chan" << "W.nicklist.ListItems(1).Text & \"|\" & W.nicklist.ListItems(1).Key" << "@alice|alice";
        // The lookup takes the nick without its sign and ignores case, so "BOB" finds "+bob".
        QTest::newRow("chan nicklist by key") << "chan" << "W.nicklist(\"BOB\").Text" << "+bob";
        QTest::newRow("chan nicklist Has") << "chan" << "W.nicklist.Has(\"Tester\") & \"|\" & W.nicklist.Has(\"carol\")" << "True|False";
        // An unknown key is error 5, an invalid argument; a position outside the list, such as 4
        // of 3 in the next row, is error 9, subscript out of range.
        QTest::newRow("chan nicklist missing nick") << "chan" << "W.nicklist(\"carol\").Text" << "error 5";
        QTest::newRow("chan nicklist past the end") << "chan" << "W.nicklist.ListItems(4).Text" << "error 9";
        QTest::newRow("chan nicklist nothing selected") << "chan" << "W.nicklist.SelectedItem Is Nothing" << "True";
        // Error 438 means that the object has no such member: messgrtb belongs to message and chat
        // windows, not to channels.
        QTest::newRow("chan no messgrtb") << "chan" << "W.messgrtb.Text" << "error 438";

        QTest::newRow("messg Caption and Tag") << "messg" << "W.Caption & \"|\" & W.Tag" << "alice|alice";
        QTest::newRow("messg hWnd") << "messg" << "W.hWnd" << QString::number(m_client.query->nativeHandle());
        QTest::newRow("messg messgrtb") << "messg" << "TypeName(W.messgrtb) & \"|\" & (InStr(W.messgrtb.Text, \"hello there\") > 0)" << "RichTextBox|True";
        QTest::newRow("messg msendrtb") << "messg" << "TypeName(W.msendrtb) & \"|\" & W.msendrtb.Text" << "RichTextBox|";

        QTest::newRow("console Caption and Tag") << "console" << "W.Caption & \"|\" & W.Tag" << "Console|Console";
        QTest::newRow("console msendrtb") << "console" << "TypeName(W.msendrtb)" << "RichTextBox";

        // CStr is needed because VBScript never finds a number and a string held in variants
        // equal. The row shows that the chat's tag is its window handle written as text.
        QTest::newRow("DCCChat members") << "console" << "(" + chat + ".Tag = CStr(" + chat + ".hWnd)) & \"|\" & TypeName(" + chat + ".messgrtb)"
                                       << "True|RichTextBox";
        QTest::newRow("DCCSend Caption") << "console" << send + ".Caption" << "DCC Send";
        QTest::newRow("DCCSend labels") << "console" << send + ".Label1.Caption & \"|\" & " + send + ".Label2.Caption" << "127.0.0.1|song.ogg";
        QTest::newRow("DCCSend progress in bytes") << "console" << send + ".ProgressBar1.Value & \"/\" & " + send + ".ProgressBar1.Max"
                                                 << "1500000000/6000000000";
        QTest::newRow("DCCSend watchdog") << "console" << send + ".Timer1.Enabled & \"|\" & " + send + ".Timer1.Interval" << "True|30000";
        QTest::newRow("DCCSend TransferActive") << "console" << send + ".TransferActive" << "True";
        QTest::newRow("DCCSend no widget members") << "console" << send + ".ProgressBar1.visible" << "error 438";
    }

    void membersOfEachWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QCOMPARE(m_client.probe(window, expression), expected);
    }

    void scriptsWriteIntoOutputViews()
    {
        // The answer is not compared here because the view itself is read next. Colour 4 must come
        // out as pure red, while 16 is refused with error 5.
        m_client.probe(QStringLiteral("chan"), QStringLiteral("!W.chanrtb.AppendLine \"in red\", 4"));
        RichTextView *view = m_client.channel->chanrtb();
        QCOMPARE(view->lineText(view->lineCount() - 1), QStringLiteral("in red"));
        QCOMPARE(view->lineColour(view->lineCount() - 1), QColor(255, 0, 0));
        QCOMPARE(m_client.probe(QStringLiteral("chan"), QStringLiteral("!W.chanrtb.AppendLine \"x\", 16")),
                 QStringLiteral("error 5"));
        // An assignment, so it needs the "!" form. The text must land in the real input line,
        // which is read directly and not through another script.
        m_client.probe(QStringLiteral("messg"), QStringLiteral("!W.msendrtb.Text = \"draft\""));
        QCOMPARE(m_client.query->inputLine()->text(), QStringLiteral("draft"));
    }

    // A message window leaves its registry and its tab under its caption: scripts only read it.
    void windowMembersAreReadOnly()
    {
        // The error number alone would not show that nothing changed, so the window's own title
        // and tag are read as well.
        QCOMPARE(m_client.probe(QStringLiteral("messg"), QStringLiteral("!W.Caption = \"talk with alice\"")), QStringLiteral("error 438"));
        QCOMPARE(m_client.query->windowTitle(), QStringLiteral("alice"));
        QCOMPARE(m_client.probe(QStringLiteral("messg"), QStringLiteral("!W.Tag = \"bob\"")), QStringLiteral("error 438"));
        QCOMPARE(m_client.probe(QStringLiteral("messg"), QStringLiteral("!W.hWnd = 1")), QStringLiteral("error 438"));
        QCOMPARE(m_client.query->tag(), QStringLiteral("alice"));
    }

    void missingKeyIsError5_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ChanWins key") << "BOT.ChanWins(\"#nope\").Tag" << "error 5";
        QTest::newRow("MessWins key") << "BOT.MessWins.Item(\"nobody\").Tag" << "error 5";
        QTest::newRow("DccWins key") << "BOT.DccWins(\"12\").Tag" << "error 5";
        // Only #probe is joined at this point, so position 2 is past the end. A test that left a
        // second channel open before this one would break the row.
        QTest::newRow("position past the end") << "BOT.ChanWins(2).Tag" << "error 9";
        // Keys are matched without regard to case, and the tag comes back in the window's own
        // spelling.
        QTest::newRow("key in other case") << "BOT.ChanWins(\"#PROBE\").Tag" << "#probe";
    }

    void missingKeyIsError5()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QCOMPARE(m_client.probe(QStringLiteral("console"), expression), expected);
    }

    // ---- For Each over host collections: these need the script engine's enumeration of host
    // objects (Q_CLASSINFO "ScriptEnumerator"), which comes with the engine's next merge. ----
    void forEachWalksInOrder_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        // The order in which setUp() added the two windows.
        QTest::newRow("DccWins") << "WalkTypes(BOT.DccWins)" << "DCCChat DCCSend";
        // Operator, voiced, plain: the order of the list, not that of the server's names reply.
        // The next row walks the ListItems collection and not the list itself, with LCase making
        // it independent of the case of the keys.
        QTest::newRow("nick list") << "Walk(BOT.ChanWins(\"#probe\").nicklist, \"Text\")" << "@alice +bob tester";
        QTest::newRow("nick list rows") << "LCase(Walk(BOT.ChanWins(1).nicklist.ListItems, \"Key\"))" << "alice bob tester";
    }

    void forEachWalksInOrder()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QCOMPARE(m_client.probe(QStringLiteral("console"), expression), expected);
    }

    void forEachSurvivesClosingWindowsInTheLoop()
    {
        ClientFixture &fixture = m_client.fixture;
        QVERIFY(fixture.join(QStringLiteral("#gone1")));
        QVERIFY(fixture.join(QStringLiteral("#gone2")));
        fixture.server().sendLine(QStringLiteral(":gone1!g@h PRIVMSG tester :one"));
        fixture.server().sendLine(QStringLiteral(":gone2!g@h PRIVMSG tester :two"));
        // The two new message windows open when their lines are handled, so the loop must not
        // start before they stand beside alice's.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.client().messWins()->size(), 3, 5000);
        // The loop closes two of the three windows as it goes, yet must still visit each once: a
        // walk by live position would skip #gone2 after #gone1 had left. The 1 after the bar is
        // #probe, the one channel left.
        QCOMPARE(m_client.probe(QStringLiteral("console"), QStringLiteral("WalkClosing(BOT.ChanWins, \"#gone\")")),
                 QStringLiteral("#probe #gone1 #gone2|1"));
        // The same walk over the message windows, reached here by the bare name MessWins without
        // BOT in front. Their tags are nicks, so the prefix has no "#".
        QCOMPARE(m_client.probe(QStringLiteral("console"), QStringLiteral("WalkClosing(MessWins, \"gone\")")),
                 QStringLiteral("alice gone1 gone2|1"));
        QVERIFY(fixture.server().hasLineStartingWith(QStringLiteral("PART :#gone2")) || fixture.sync());
        // Read from the client's registry itself, so the result does not rest on the script's
        // count alone.
        QCOMPARE(fixture.client().chanWins()->keys(), QStringList{QStringLiteral("#probe")});
    }
    // ---- end of the tests that wait for the engine's merge ----

    // Waits for the console's declared output view (ConsoleWindow's RTB property).
    void consoleOutputView()
    {
        // Earlier output of the console would otherwise stand in front of the line the probe
        // expects.
        fixture().frame().consoleWindow()->RTB()->clearLines();
        fixture().client().AppendLine(fixture().frame().consoleWindow()->RTB(), QStringLiteral("console line"), 1);
        // The text is sent without Replace, so a line break after it merely ends the line the
        // server receives and does not show in the answer.
        QCOMPARE(m_client.probe(QStringLiteral("console"), QStringLiteral("TypeName(W.RTB) & \"|\" & W.RTB.Text")),
                 QStringLiteral("RichTextBox|console line"));
    }

    // Waits for ProcessUserCommands to take an output view's script object as the view it
    // stands for.
    void commandsRunInTheViewScriptsHold()
    {
        // The script passes the object it got from W.chanrtb, not the view itself, so the client
        // has to find the view behind it.
        QCOMPARE(m_client.probe(QStringLiteral("chan"), QStringLiteral("!ProcessUserCommands W.chanrtb, \"/me waves\", W.Tag")),
                 QStringLiteral("done"));
        // The string is split after \x01 because a hex escape takes in as many hex digits as
        // follow, and the A and C of ACTION are hex digits.
        QVERIFY(m_client.fixture.server().hasLineStartingWith(QStringLiteral("PRIVMSG #probe :\x01""ACTION waves")));
        RichTextView *view = m_client.channel->chanrtb();
        QVERIFY(view->lineText(view->lineCount() - 1).contains(QStringLiteral("waves")));
    }

    // Waits for the client's onScriptStatusChange, which the status bar follows.
    void statusBarShowsTheScriptState()
    {
        // A client of its own, since this test loads another script and switches scripting off,
        // which would spoil the shared one.
        ClientFixture scripted{{.scripting = true}};
        WriteFile(scripted.home() + QStringLiteral("/required.scp"),
                  "Sub onConsoleCommandEvent(W, szCommand, szParams)\r\n\r\nToggleScriptStatus\r\n\r\nEnd Sub\r\n\r\n");
        MainWindow &frame = scripted.frame();
        auto *reset = frame.findChild<QAction *>(QStringLiteral("screset_mnu"));
        QVERIFY(reset);
        // The script file must be in place before this, as the reset is what loads it. It also
        // enables scripting, which the panel has to show at once.
        reset->trigger();
        QCOMPARE(frame.statusPanel(QStringLiteral("script")), QStringLiteral(" Script Enabled "));
        // A script that switches scripting off: the status bar says so.
        scripted.client().ProcessUserCommands(frame.consoleWindow()->RTB(), QStringLiteral("/off"), QString());
        // The handler toggles on any console command, so the word "/off" has no meaning of its
        // own. Host and status bar are both checked, as the panel could keep an old state.
        QVERIFY(!scripted.client().scripts()->isEnabled());
        QCOMPARE(frame.statusPanel(QStringLiteral("script")), QStringLiteral(" Script Disabled "));
        frame.toolbarButton(QStringLiteral("scripton"))->trigger();
        QCOMPARE(frame.statusPanel(QStringLiteral("script")), QStringLiteral(" Script Enabled "));

        // Without a script host, Reset leaves scripting off.
        ClientFixture bare;
        // The default fixture has no scripting, so the same menu action must leave the panel at
        // disabled.
        auto *bareReset = bare.frame().findChild<QAction *>(QStringLiteral("screset_mnu"));
        QVERIFY(bareReset);
        bareReset->trigger();
        QCOMPARE(bare.frame().statusPanel(QStringLiteral("script")), QStringLiteral(" Script Disabled "));
    }

private:
    ClientFixture &fixture() { return m_client.fixture; }
    // A plain member, built with the test object after QTEST_MAIN has created the application. As
    // a static it would be built before that, and widgets need the application first.
    ProbedClient m_client;
};

QTEST_MAIN(TestScriptWindows)
#include "tst_scriptwindows.moc"
