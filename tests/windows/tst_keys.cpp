/*
 * Drives the frame by simulated keys and by lines from a scripted server, then checks input text,
 * tabs, scroll positions and what the server received. Tests that need a connection open a
 * Session, which connects, joins #chat and fills its nick list; the others work on a bare
 * InputLine. Server lines and focus changes take effect through the event loop, so checks on them
 * wait with QTRY macros or waitForLine. The window flags in Common outlive a fixture and are reset
 * before each test.
 */
#include "ClientFixture.h"

#include "windows/ActivityTracker.h"
#include "windows/ChannelWindow.h"
#include "windows/ConsoleWindow.h"
#include "windows/DesktopNotifier.h"
#include "windows/InputLine.h"
#include "windows/KeyedTabBar.h"
#include "windows/QueryWindow.h"
#include "windows/RichTextView.h"
#include "windows/WindowsCommon.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

// Typing in the frame: completion, the frame's keys, formatting codes, paging, pasting, and the
// activity marks on tabs.
class TestKeys : public QObject
{
    Q_OBJECT

    struct Session {
        ClientFixture fixture;
        // Null until open() has succeeded, so a test has to check open() before it touches the
        // channel. The window belongs to the client's side; this is a plain pointer that does not
        // follow its deletion.
        ChannelWindow *channel = nullptr;

        // The default names mix prefixed and bare nicks, and bob with Bobby, so that completion of
        // "b" has two candidates that differ in case. The reply ends with 366, and the wait for
        // carol shows that the list was filled; a caller's own names must therefore include carol.
        bool open(const QString &names = QStringLiteral("tester alice @bob +carol Bobby"))
        {
            if (!fixture.connectToServer())
                return false;
            ChannelView *view = fixture.join(QStringLiteral("#chat"));
            channel = view ? qobject_cast<ChannelWindow *>(view->windowObject()) : nullptr;
            if (!channel)
                return false;
            fixture.server().sendLine(QStringLiteral(":srv 353 tester = #chat :") + names);
            fixture.server().sendLine(QStringLiteral(":srv 366 tester #chat :End of /NAMES list."));
            return QTest::qWaitFor([this] { return channel->nickList()->has(QStringLiteral("carol")); }, 5000);
        }
        KeyedTabBar *tabs() { return fixture.frame().tabs(); }
        int tab(const QString &key) { return tabs()->indexOfKey(key); }
        InputLine *console() { return fixture.frame().consoleWindow()->inputLine(); }
    };

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. Both values are static, so a
    // window minimized or maximized in one test would otherwise change how tab clicks behave in
    // the next.
    void init()
    {
        Common::HiddenByMinimize = false;
        Common::LastWindowState = Qt::WindowNoState;
    }

    void tabCompletesANickAndKeepsTheFocus()
    {
        Session s;
        QVERIFY(s.open());
        InputLine *input = s.channel->sendrtb();
        input->setFocus();
        QTRY_VERIFY(input->hasFocus());
        QTest::keyClicks(input, QStringLiteral("ca"));
        QTest::keyClick(input, Qt::Key_Tab);
        // At the start of the line a completed nick is addressed, with a colon and a blank; in the
        // middle of a line, as in the next test, it gets the blank alone.
        QCOMPARE(input->text(), QStringLiteral("carol: "));
        QVERIFY(input->hasFocus());
        QTest::keyClicks(input, QStringLiteral("hi"));
        QCOMPARE(input->text(), QStringLiteral("carol: hi"));
    }

    void recentSpeakersComeFirstAndShiftTabGoesBack()
    {
        Session s;
        QVERIFY(s.open());
        s.fixture.server().sendLine(QStringLiteral(":Bobby!u@h PRIVMSG #chat :anyone?"));
        // Waits until the client has taken Bobby in as the latest speaker. Pressing Tab before
        // that could complete from the old order and offer bob first.
        QTRY_COMPARE(s.fixture.client().completionCandidates(QStringLiteral("#chat")).nicks.value(0),
                     QStringLiteral("Bobby"));
        InputLine *input = s.channel->sendrtb();
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("so b"));
        QTest::keyClick(input, Qt::Key_Tab);
        QCOMPARE(input->text(), QStringLiteral("so Bobby "));
        // A second Tab replaces the word just completed with the next candidate instead of
        // completing anew: "so b" gives Bobby, then bob, and Shift+Tab steps back to Bobby.
        QTest::keyClick(input, Qt::Key_Tab);
        QCOMPARE(input->text(), QStringLiteral("so bob "));
        QTest::keyClick(input, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(input->text(), QStringLiteral("so Bobby "));
    }

    void tabCompletesChannelsAndCommandsInTheConsole()
    {
        Session s;
        QVERIFY(s.open());
        InputLine *input = s.console();
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("/jo"));
        QTest::keyClick(input, Qt::Key_Tab);
        QCOMPARE(input->text(), QStringLiteral("/join "));
        QTest::keyClicks(input, QStringLiteral("#c"));
        QTest::keyClick(input, Qt::Key_Tab);
        // The channel name is completed from the joined channels, although the console itself
        // belongs to none of them.
        QCOMPARE(input->text(), QStringLiteral("/join #chat "));
    }

    void altDigitsAndCtrlKeysMoveBetweenTabs()
    {
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.fixture.join(QStringLiteral("#two")));
        QCOMPARE(s.tabs()->keys(), (QStringList{"Console", "#chat", "#two"}));
        InputLine *input = s.console();
        s.fixture.frame().selectTab(QStringLiteral("Console"));
        input->setFocus();
        QTRY_VERIFY(input->hasFocus());
        QTest::keyClick(input, Qt::Key_2, Qt::AltModifier);
        QTRY_COMPARE(s.tabs()->currentIndex(), 1);
        QCOMPARE(input->text(), QString());   // the digit went nowhere
        // The focus widget is asked for again before each key, since a tab change moves the focus
        // into another window; a key sent to the old input would test a window the user has left.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_PageDown, Qt::ControlModifier);
        QTRY_COMPARE(s.tabs()->currentIndex(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(s.tabs()->currentIndex(), 0);   // wraps to the first
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QTRY_COMPARE(s.tabs()->currentIndex(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::AltModifier);
        QTRY_COMPARE(s.tabs()->currentIndex(), 0);
        // A digit beyond the last tab must change nothing. The first tab is current here, so a
        // jump to the last one would show.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_9, Qt::AltModifier);   // no ninth tab
        QCOMPARE(s.tabs()->currentIndex(), 0);
    }

    void ctrlWClosesTheCurrentWindowAsItsCloseBoxDoes()
    {
        Session s;
        QVERIFY(s.open());
        s.fixture.frame().selectTab(QStringLiteral("#chat"));
        s.channel->sendrtb()->setFocus();
        QTRY_VERIFY(s.channel->sendrtb()->hasFocus());
        QTest::keyClick(s.channel->sendrtb(), Qt::Key_W, Qt::ControlModifier);
        // Closing the window leaves the channel too: the server must get the PART, and the tab
        // goes afterwards, which indexOfKey reports as -1.
        QVERIFY(!s.fixture.server().waitForLine(QStringLiteral("PART :#chat")).isEmpty());
        QTRY_COMPARE(s.tab(QStringLiteral("#chat")), -1);
    }

    // Ctrl+W does not close the console: it hides, stays connected and in the list, and comes
    // back with its lines.
    void ctrlWHidesTheConsoleWithItsHistory()
    {
        Session s;
        QVERIFY(s.open());
        // A QPointer turns null if the window is deleted, so the check after Ctrl+W can tell a
        // hidden console from a destroyed one without touching freed memory.
        QPointer<ConsoleWindow> console = s.fixture.frame().consoleWindow();
        s.fixture.client().AppendLine(console->RTB(), QStringLiteral("kept line"), 1);
        s.fixture.frame().tabClicked(s.tab(QStringLiteral("Console")));
        s.console()->setFocus();
        QTRY_VERIFY(s.console()->hasFocus());
        QTest::keyClick(s.console(), Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(console && !console->subWindow()->isVisible());
        // The tab must remain, because a click on it is how this test brings the console back.
        QVERIFY(s.tab(QStringLiteral("Console")) >= 0);
        QVERIFY(s.fixture.client().isConnected());
        QVERIFY(s.fixture.server().lines().filter(QStringLiteral("QUIT")).isEmpty());
        s.fixture.frame().tabClicked(s.tab(QStringLiteral("Console")));
        QVERIFY(console->subWindow()->isVisible());
        QVERIFY(console->RTB()->allText().contains(QStringLiteral("kept line")));
    }

    void ctrlKeysInsertFormattingCodes_data()
    {
        // The codes are the control characters of IRC text formatting. Key and code are stored as
        // int and turned back into Qt::Key and QChar in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("code");
        QTest::newRow("bold") << int(Qt::Key_B) << 0x02;
        QTest::newRow("colour") << int(Qt::Key_K) << 0x03;
        QTest::newRow("underline") << int(Qt::Key_U) << 0x1F;
        QTest::newRow("italic") << int(Qt::Key_I) << 0x1D;
        QTest::newRow("reset") << int(Qt::Key_O) << 0x0F;
    }

    void ctrlKeysInsertFormattingCodes()
    {
        QFETCH(int, key);
        QFETCH(int, code);
        InputLine input(QStringLiteral("sendrtb"));
        input.setText(QStringLiteral("ab"));
        // With the cursor between the two letters the result shows that the code goes in at the
        // cursor: for bold, "ab" becomes a, 0x02, b.
        input.setCursorPosition(1);
        QTest::keyClick(&input, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(input.text(), QStringLiteral("a") + QChar(code) + QStringLiteral("b"));
    }

    void pageKeysScrollTheOutput()
    {
        Session s;
        QVERIFY(s.open());
        for (int i = 0; i < 300; ++i)
            s.fixture.client().AppendLine(s.channel->output(), QStringLiteral("line %1").arg(i), 0);
        auto *output = s.channel->findChild<QAbstractScrollArea *>(QStringLiteral("chanrtb"));
        QVERIFY(output);
        QScrollBar *bar = output->verticalScrollBar();
        // Waits until the lines are laid out and the view stands at its end. Paging before that
        // would start from a range that is still growing.
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        QTest::keyClick(s.channel->sendrtb(), Qt::Key_PageUp);
        QVERIFY(bar->value() < bar->maximum());
        QTest::keyClick(s.channel->sendrtb(), Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void pastedLinesGoOutOneByOne()
    {
        Session s;
        QVERIFY(s.open());
        InputLine *input = s.channel->sendrtb();
        int asked = 0;
        // Records the number of lines it is asked about and answers No. As asked starts at 0, a
        // value still 0 later proves that no question was put.
        input->setPasteQuestion([&](int count) {
            asked = count;
            return false;
        });
        // Windows and Unix line ends, an empty line and a trailing newline: three lines must go
        // out, with no empty message for the gaps. Three is within the limit of five, so nothing
        // is asked.
        QApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\n\nthree\n"));
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        for (const char *line : {"PRIVMSG #chat :one", "PRIVMSG #chat :two", "PRIVMSG #chat :three"})
            QVERIFY(!s.fixture.server().waitForLine(QString::fromLatin1(line)).isEmpty());
        QCOMPARE(asked, 0);
        QCOMPARE(input->text(), QString());

        // More than five lines: only after a Yes; a No sends nothing and keeps what was typed.
        input->setText(QStringLiteral("kept"));
        // Six lines exceed the limit. Had they been sent, the first would have joined the typed
        // text as "kept1", which is the line looked for below once sync() has let the server catch
        // up.
        input->pasteText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        QCOMPARE(asked, 6);
        QCOMPARE(input->text(), QStringLiteral("kept"));
        QVERIFY(s.fixture.sync());
        QVERIFY(!s.fixture.server().hasLineStartingWith(QStringLiteral("PRIVMSG #chat :kept1")));
    }

    void aLongPasteIsNotCut()
    {
        InputLine input(QStringLiteral("sendrtb"));
        // Longer than the 32767 characters a QLineEdit takes by default, so a limit left at that
        // value would show as a shorter text.
        const QString text(40000, u'x');
        input.pasteText(text);
        QCOMPARE(input.text().size(), text.size());
    }

    void tabsShowActivityUntilTheWindowIsFocused()
    {
        Session s;
        QVERIFY(s.open());
        s.fixture.frame().selectTab(QStringLiteral("Console"));
        s.console()->setFocus();
        // The index can be kept for the whole test because no tab is opened or closed in it.
        const int chat = s.tab(QStringLiteral("#chat"));
        s.fixture.server().sendLine(QStringLiteral(":dave!u@h JOIN :#chat"));
        QTRY_COMPARE(s.tabs()->activity(chat), Activity::Event);
        QCOMPARE(s.tabs()->tabTextColor(chat), KeyedTabBar::activityColour(Activity::Event));
        s.fixture.server().sendLine(QStringLiteral(":dave!u@h PRIVMSG #chat :hello"));
        QTRY_COMPARE(s.tabs()->activity(chat), Activity::Message);
        // Marks rise from Event over Message to Highlight, and a weaker one does not replace a
        // stronger one. The join is sent ahead of the highlight, so both are handled before the
        // check.
        s.fixture.server().sendLine(QStringLiteral(":dave!u@h JOIN :#chat"));   // weaker news keeps the mark
        s.fixture.server().sendLine(QStringLiteral(":dave!u@h PRIVMSG #chat :tester, look"));
        QTRY_COMPARE(s.tabs()->activity(chat), Activity::Highlight);
        QVERIFY(s.tabs()->isHighlighted(chat));

        QMenu menu;
        s.fixture.frame().fillWindowMenu(&menu);
        QAction *entry = nullptr;
        for (QAction *action : menu.actions())
            entry = action->text().contains(QLatin1String("#chat")) ? action : entry;
        QVERIFY(entry);
        QVERIFY(!entry->icon().isNull());
        QVERIFY(entry->font().bold());

        s.channel->sendrtb()->setFocus();
        QTRY_COMPARE(s.tabs()->activity(chat), Activity::None);
        // An invalid QColor means that the tab has no colour of its own and is drawn in the
        // style's default again.
        QCOMPARE(s.tabs()->tabTextColor(chat), QColor());
    }

    void aPrivateMessageToTheBackgroundFrameIsANotification()
    {
        Session s;
        QVERIFY(s.open());
        QStringList shown;
        s.fixture.frame().activity()->notifier()->setFallback(
            [&](const QString &title, const QString &body) { shown << title + u'|' + body; });
        // The test has no session bus, so the fallback shows it; on a desktop its service does.
        QWidget elsewhere;   // the user is in another window
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!s.fixture.frame().isActiveWindow());
        s.fixture.server().sendLine(QStringLiteral(":erin!u@h PRIVMSG tester :\x02psst\x02 there"));
        // Comparing the whole list also proves that exactly one notification came. The 0x02 bold
        // codes around psst are gone, since the body is shown as plain text.
        QTRY_COMPARE(shown, QStringList{QStringLiteral("Message from erin|<erin>   psst there")});
        QTRY_COMPARE(s.tabs()->activity(s.tab(QStringLiteral("erin"))), Activity::Message);
    }
};

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
