/*
 * Runs the main frame with its console, channel, message and notify windows against a scripted
 * server, through typed input, menu and toolbar actions, tab clicks and signals emitted on the
 * client. Most tests build a ClientFixture, connect it, join a channel through the helper below
 * and compare both sides: what the windows show and which lines the server received. To prove that
 * something was not sent, several tests first call sync(), so that earlier lines have arrived.
 * Windows that may be deleted are held in QPointers, as deletion can happen later in the event
 * loop.
 */
#include "ClientFixture.h"

#include "windows/InputLine.h"
#include "windows/KeyedTabBar.h"
#include "windows/NickList.h"
#include "windows/NotifyWindow.h"
#include "windows/RichTextView.h"
#include "windows/ConsoleWindow.h"
#include "windows/WindowsCommon.h"
#include "windows/ChannelWindow.h"
#include "windows/SplashScreen.h"
#include "windows/QueryWindow.h"
#include "windows/TopicBar.h"
#include "windows/Twips.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

// The main frame and its console, channel and message windows, against a scripted server.
class TestMainWindow : public QObject
{
    Q_OBJECT

    static void type(InputLine *input, const QString &text)
    {
        // The focus comes first, as it would for a user, and Return hands the line over, so tests
        // go through the input's own key handling instead of calling the client.
        input->setFocus();
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    }

    // Returns null when the join fails or the view's window is no ChannelWindow. Callers check the
    // result, since the pointer is used right away.
    static ChannelWindow *channel(ClientFixture &fixture, const QString &name)
    {
        ChannelView *view = fixture.join(name);
        return view ? qobject_cast<ChannelWindow *>(view->windowObject()) : nullptr;
    }

private Q_SLOTS:
    // Runs before each test and data row. tabClicked() depends on these static values, so what one
    // test leaves behind would otherwise swallow a click or maximize a window in another.
    void init()
    {
        Common::HiddenByMinimize = false;
        Common::LastWindowState = Qt::WindowNoState;
    }

    void firstStartWritesSettings()
    {
        QTemporaryDir home;
        // The variable has to be set before the frame is built, because the settings file is
        // looked for in this folder. The folder is declared first and so is removed after the
        // frame is gone.
        qputenv("TARVEX_HOME", home.path().toLocal8Bit());
        MainWindow frame;
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("tarvex2.ini"))));
        QVERIFY(!frame.client()->nickName().isEmpty());
        QCOMPARE(frame.client()->serverPort(), 6667);
    }

    void startState()
    {
        ClientFixture fixture;
        MainWindow &frame = fixture.frame();
        QVERIFY(frame.windowTitle().startsWith(QStringLiteral("Tarvex II")));
        QCOMPARE(frame.statusPanel(QStringLiteral("connected_status")), QStringLiteral("Disconnected"));
        QCOMPARE(frame.statusPanel(QStringLiteral("bot_user_count")), QString());
        QCOMPARE(frame.statusPanel(QStringLiteral("script")), QString());
        QVERIFY(!frame.statusPanel(QStringLiteral("my_time")).isEmpty());
        QCOMPARE(frame.statusBar()->objectName(), QStringLiteral("StatusBar1"));

        QStringList keys, tips;
        const QList<QAction *> positions = frame.toolbar()->actions();
        // Separators are actions too: ten buttons and five separators give 15 positions, and index
        // 14, used below for the tooltip, is the scripting button.
        QCOMPARE(positions.size(), 15);
        for (QAction *position : positions) {
            keys << (position->isSeparator() ? QStringLiteral("-") : position->objectName());
            tips << position->toolTip();
            QVERIFY(!position->isChecked());
            QVERIFY(position->isSeparator() || !position->icon().isNull());
        }
        QCOMPARE(keys, (QStringList{"connect", "disconnect", "-", "setup", "-", "dcc send", "dcc chat", "-",
                                    "script editor", "bot setup", "-", "notify", "reconnect", "-", "scripton"}));
        QCOMPARE(tips.at(0), QStringLiteral("connect"));
        QCOMPARE(tips.at(14), QStringLiteral("Turn on the scripting engine"));
        QVERIFY(frame.toolbarButton(QStringLiteral("notify"))->isCheckable());
        QVERIFY(frame.toolbarButton(QStringLiteral("reconnect"))->isCheckable());
        QVERIFY(!frame.toolbarButton(QStringLiteral("connect"))->isCheckable());

        QCOMPARE(frame.tabs()->keys(), QStringList{QStringLiteral("Console")});
        QVERIFY(frame.consoleWindow() && frame.consoleWindow()->isVisible());
        QCOMPARE(frame.consoleWindow()->tag(), QStringLiteral("Console"));
        // The notify timer runs from the start, also without a connection; the reconnect timer
        // stays idle until a connection is lost. Both intervals are in milliseconds, 60 and 35
        // seconds.
        QCOMPARE(frame.notifyTimer()->interval(), 60000);
        QVERIFY(frame.notifyTimer()->isActive());
        QCOMPARE(frame.reconnectTimer()->interval(), 35000);
        QVERIFY(!frame.reconnectTimer()->isActive());

        QStringList menus;
        for (QAction *menu : frame.menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus, (QStringList{"&File", "&Tools", "&Window", "&Help"}));
        QVERIFY(frame.findChild<QAction *>(QStringLiteral("exit_mnu")));
        QCOMPARE(frame.findChild<QAction *>(QStringLiteral("setup_mnu"))->text(), QStringLiteral("&Setup..."));
    }

    void consoleEnterSendsCommandsAndShowsNothing()
    {
        ClientFixture fixture;
        QVERIFY2(fixture.server().isListening(), qPrintable(fixture.server().errorString()));
        QVERIFY(fixture.connectToServer());
        ConsoleWindow *console = fixture.frame().consoleWindow();
        const int linesBefore = console->RTB()->lineCount();
        type(console->inputLine(), QStringLiteral("hello world"));
        type(console->inputLine(), QStringLiteral("/whois bob"));
        QVERIFY(!fixture.server().waitForLine(QStringLiteral("WHOIS")).isEmpty());
        // The plain text must not reach the server. sync() lets lines still on their way arrive,
        // since looking for a PRIVMSG too early would pass without proving anything.
        QVERIFY(fixture.sync());
        QVERIFY(!fixture.server().hasLineStartingWith(QStringLiteral("PRIVMSG")));
        QVERIFY(!console->RTB()->allText().contains(QStringLiteral("[[")));
        QVERIFY(console->RTB()->lineCount() >= linesBefore);
        QCOMPARE(console->inputLine()->text(), QString());
        // The history goes back from the newest entry and holds both inputs, including the plain
        // text that was not sent anywhere.
        QTest::keyClick(console->inputLine(), Qt::Key_Up);
        QCOMPARE(console->inputLine()->text(), QStringLiteral("/whois bob"));
        QTest::keyClick(console->inputLine(), Qt::Key_Up);
        QCOMPARE(console->inputLine()->text(), QStringLiteral("hello world"));
    }

    void messageWindowEchoesTextNotCommands()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        fixture.server().sendLine(QStringLiteral(":alice!a@localhost PRIVMSG tester :hi there"));
        // The private message itself opens the window, keyed by the sender's nick. find() is
        // polled, as the line first has to travel through the socket.
        QVERIFY(QTest::qWaitFor([&] { return fixture.client().messWins()->find(QStringLiteral("alice")); }, 5000));
        auto *window = qobject_cast<QueryWindow *>(fixture.client().messWins()->find(QStringLiteral("alice"))->windowObject());
        QVERIFY(window);
        QCOMPARE(window->caption(), QStringLiteral("alice"));
        QCOMPARE(fixture.frame().tabs()->keys(), (QStringList{"Console", "alice"}));

        type(window->inputLine(), QStringLiteral("hello"));
        QCOMPARE(fixture.server().waitForLine(QStringLiteral("PRIVMSG alice")), QStringLiteral("PRIVMSG alice :hello"));
        type(window->inputLine(), QStringLiteral("/whois alice"));
        QVERIFY(!fixture.server().waitForLine(QStringLiteral("WHOIS")).isEmpty());
        const QString text = window->outputView()->allText();
        // Text is shown as said; a command is carried out, never shown as a message to the partner.
        QVERIFY(text.contains(QStringLiteral("[[tester]]   hello")));
        QVERIFY(!text.contains(QStringLiteral("/whois alice")));

        window->closeWindow();
        // closeWindow() takes the window out of the client's collection and the tab bar at once,
        // so both checks run without waiting.
        QVERIFY(!fixture.client().messWins()->find(QStringLiteral("alice")));
        QCOMPARE(fixture.frame().tabs()->keys(), QStringList{QStringLiteral("Console")});
    }

    void channelEchoesTextButNotCommands()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        ChannelWindow *window = channel(fixture, QStringLiteral("#chat"));
        QVERIFY(window);
        QCOMPARE(window->caption(), QStringLiteral("[#chat]"));
        type(window->sendrtb(), QStringLiteral("hello"));
        QCOMPARE(fixture.server().waitForLine(QStringLiteral("PRIVMSG #chat")), QStringLiteral("PRIVMSG #chat :hello"));
        type(window->sendrtb(), QStringLiteral("/whois bob"));
        QVERIFY(!fixture.server().waitForLine(QStringLiteral("WHOIS")).isEmpty());
        const QString text = window->chanrtb()->allText();
        QVERIFY(text.contains(QStringLiteral("[[tester]]   hello")));
        QVERIFY(!text.contains(QStringLiteral("[[tester]]   /whois")));

        // While the channel window is active the frame shows the channel's menus.
        fixture.frame().clientArea()->setActiveSubWindow(window->subWindow());
        QCOMPARE(fixture.frame().menuBar()->actions().value(0), window->menus().value(0)->menuAction());
        QVERIFY(window->findChild<QAction *>(QStringLiteral("disconect_mnu")));

        window->UpdateMeFromScript(QStringLiteral("from a script"));
        QVERIFY(window->chanrtb()->allText().endsWith(QStringLiteral("from a script")));

        window->closeWindow();
        // Unlike a message window, a closed channel window has something to tell the server: the
        // PART goes out, and the client forgets the channel.
        QCOMPARE(fixture.server().waitForLine(QStringLiteral("PART")), QStringLiteral("PART :#chat"));
        QVERIFY(!fixture.client().chanWins()->find(QStringLiteral("#chat")));
        QCOMPARE(fixture.frame().tabs()->keys(), QStringList{QStringLiteral("Console")});
    }

    void nickMenuLines_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("line");
        // Three spellings of the row times four menu entries give twelve cases. The expected line
        // is the same for each spelling, so a prefix left on the nick, as in "/op #chat @+alice",
        // fails.
        for (const char *row : {"@+alice", "+alice", "alice"}) {
            const QString r = QString::fromLatin1(row);
            QTest::newRow(qPrintable(r + " Op")) << r << "op_sbmnu" << "/op #chat alice";
            QTest::newRow(qPrintable(r + " Ban")) << r << "ban_sbmnu" << "/ban #chat alice";
            QTest::newRow(qPrintable(r + " Kick")) << r << "kick_sbmnu" << "/kick #chat alice Bye!";
            QTest::newRow(qPrintable(r + " Whois")) << r << "whois_sbmnu" << "/whois alice";
        }
    }

    // The rows as a names reply of the server gives them: the menu names the bare nick and the
    // window's channel.
    void nickMenuLines()
    {
        QFETCH(QString, row);
        QFETCH(QString, entry);
        QFETCH(QString, line);
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        ChannelWindow *window = channel(fixture, QStringLiteral("#chat"));
        QVERIFY(window);
        fixture.server().sendLine(QStringLiteral(":irc.test 353 tester = #chat :tester %1 @zed").arg(row));
        fixture.server().sendLine(QStringLiteral(":irc.test 366 tester #chat :End of NAMES list"));
        QVERIFY(QTest::qWaitFor([&] { return window->nicklist()->has(QStringLiteral("alice")); }, 5000));
        // The menu asks for a command by signal. The spy catches it, and a single emission with
        // the exact line is expected.
        QSignalSpy requested(window, &ChannelWindow::commandRequested);
        const int viewLines = window->chanrtb()->lineCount();
        window->nickMenuFor(QStringLiteral("alice"))->findChild<QAction *>(entry)->trigger();
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), line);
        QCOMPARE(window->chanrtb()->lineCount(), viewLines);   // the window itself writes nothing
    }

    void highlightUntilTheWindowGetsTheFocus()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        ChannelWindow *window = channel(fixture, QStringLiteral("#chat"));
        QVERIFY(window);
        KeyedTabBar *tabs = fixture.frame().tabs();
        QCOMPARE(tabs->keys(), (QStringList{"Console", "#chat"}));
        QVERIFY(!tabs->tabIcon(1).isNull());
        // The focus must be away from the channel before the message comes; a highlight in the
        // window being read would be cleared or not set at all.
        fixture.frame().consoleWindow()->inputLine()->setFocus();
        fixture.server().sendLine(QStringLiteral(":bob!b@localhost PRIVMSG #chat :hey tester, look"));
        QVERIFY(QTest::qWaitFor([&] { return tabs->isHighlighted(1); }, 5000));
        QVERIFY(!tabs->isHighlighted(0));
        window->chanrtb()->setFocus();   // and back to the console: no highlight changes there
        fixture.frame().consoleWindow()->inputLine()->setFocus();
        // The current tab follows the focus, so waiting for index 0 makes sure that the console is
        // in front before the second message is sent.
        QTRY_COMPARE(tabs->currentIndex(), 0);
        QVERIFY(!tabs->isHighlighted(1));
        fixture.server().sendLine(QStringLiteral(":bob!b@localhost PRIVMSG #chat :tester again"));
        QVERIFY(QTest::qWaitFor([&] { return tabs->isHighlighted(1); }, 5000));
        // Moving the focus within the console must leave the channel's mark alone; it goes when
        // the channel window itself gets the focus, here through its input line.
        fixture.frame().consoleWindow()->RTB()->setFocus();
        QVERIFY(tabs->isHighlighted(1));

        window->sendrtb()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return !tabs->isHighlighted(1); }, 2000));
        QCOMPARE(tabs->currentIndex(), 1);
    }

    void kickedWindowLosesItsTabAndIsFreedQuietly()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        // The QPointer shows when the window is really deleted, which happens after it has left
        // the client's collection and lost its tab.
        QPointer<ChannelWindow> window = channel(fixture, QStringLiteral("#chat"));
        QVERIFY(window);
        fixture.server().sendLine(QStringLiteral(":op!o@localhost KICK #chat tester :out"));
        QVERIFY(QTest::qWaitFor([&] { return !fixture.client().chanWins()->find(QStringLiteral("#chat")); }, 5000));
        QCOMPARE(fixture.frame().tabs()->keys(), QStringList{QStringLiteral("Console")});
        QVERIFY(QTest::qWaitFor([&] { return window.isNull(); }, 5000));   // freed, not kept hidden
        fixture.destroyFrame();
        // The server has already removed the user by the kick, so neither the deletion of the
        // window nor that of the frame may send a PART.
        QVERIFY(!fixture.server().hasLineStartingWith(QStringLiteral("PART")));
    }

    void tabClickRules()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        MainWindow &frame = fixture.frame();
        fixture.server().sendLine(QStringLiteral(":MyConsole!m@localhost PRIVMSG tester :hello"));
        // The console holds index 0 and a missing key gives -1, so an index above 0 means that the
        // conversation has a tab of its own.
        QVERIFY(QTest::qWaitFor([&] { return frame.tabs()->indexOfKey(QStringLiteral("MyConsole")) > 0; }, 5000));
        ChannelWindow *window = channel(fixture, QStringLiteral("#chat"));
        QVERIFY(window);

        // Minimizing hides the window; its tab stays; the next tab click only clears the flag.
        window->subWindow()->showMinimized();
        QTRY_VERIFY(!window->subWindow()->isVisible());
        QVERIFY(frame.tabs()->indexOfKey(QStringLiteral("#chat")) > 0);
        // Sets the flag by hand, so the rule is tested whatever the minimizing left in it. The
        // first click clears it and leaves the window hidden; the second restores the window and
        // makes it active.
        Common::HiddenByMinimize = true;
        frame.tabClicked(frame.tabs()->indexOfKey(QStringLiteral("#chat")));
        QVERIFY(!Common::HiddenByMinimize);
        QVERIFY(!window->subWindow()->isVisible());
        frame.tabClicked(frame.tabs()->indexOfKey(QStringLiteral("#chat")));
        QVERIFY(window->subWindow()->isVisible());
        QVERIFY(!window->subWindow()->isMinimized());
        QCOMPARE(frame.clientArea()->activeSubWindow(), window->subWindow());

        // Each tab brings up its own window: "Console" in a nick is that nick's conversation.
        frame.tabClicked(frame.tabs()->indexOfKey(QStringLiteral("MyConsole")));
        // The nick contains the word Console, so a lookup by part of the name would bring up the
        // console window instead of this conversation.
        auto *query = qobject_cast<QueryWindow *>(frame.windowOfKey(QStringLiteral("MyConsole")));
        QVERIFY(query && query->subWindow()->isVisible());
        QCOMPARE(frame.clientArea()->activeSubWindow(), query->subWindow());
    }

    void tabRestoresInTheLastWindowState()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        MainWindow &frame = fixture.frame();
        ChannelWindow *first = channel(fixture, QStringLiteral("#one"));
        ChannelWindow *second = channel(fixture, QStringLiteral("#two"));
        QVERIFY(first && second);
        second->subWindow()->showMinimized();
        QTRY_VERIFY(!second->subWindow()->isVisible());
        first->subWindow()->showMaximized();   // the last resize of a conversation window
        QTRY_COMPARE(Common::LastWindowState, Qt::WindowMaximized);
        // With the flag set the click below would merely clear it, as tabClickRules shows, and the
        // window would stay hidden.
        Common::HiddenByMinimize = false;
        frame.tabClicked(frame.tabs()->indexOfKey(QStringLiteral("#two")));
        QVERIFY(second->subWindow()->isVisible());
        // The second window was not maximized itself; it takes over the state the first one left
        // in LastWindowState.
        QVERIFY(second->subWindow()->isMaximized());
    }

    // The two odd rows drive the sizes below zero: 1500 - 1635 gives -135 for the output's width,
    // and 150 - 275 less the bar is negative for its height. Both must end at 0.
    void layoutInTwips_data()
    {
        QTest::addColumn<int>("width");    // client area, twips
        QTest::addColumn<int>("height");
        QTest::newRow("ordinary") << 9000 << 6000;
        QTest::newRow("narrower than the nick list") << 1500 << 3000;
        QTest::newRow("very low") << 4000 << 150;
    }

    void layoutInTwips()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        ClientFixture fixture;
        auto *window = qobject_cast<ChannelWindow *>(fixture.frame().createChannelWindow()->windowObject());
        window->showWindow();
        ConsoleWindow *console = fixture.frame().consoleWindow();
        // A twip is 1/1440 inch, so at 96 dpi 15 twips make one pixel and 9000 become 600. The
        // sums are done in twips and converted afterwards, because rounding the parts first could
        // shift an edge by a pixel.
        const auto px = [window](int twips) { return qRound(twips * window->logicalDpiY() / 1440.0); };
        for (QWidget *client : {static_cast<QWidget *>(window), static_cast<QWidget *>(console)}) {
            const QSize size(px(width), px(height));
            // The client area can't be set directly: the subwindow around it has a frame and
            // title. Adding the missing difference to the subwindow's size gives the wanted inner
            // size without knowing how thick those are.
            client->parentWidget()->resize(client->parentWidget()->size() + size - client->size());
            QTRY_COMPARE(client->size(), size);
        }
        // The topic bar and the members' header take their height from the top.
        const int bar = PixelsToTwips(window->topicBar()->height(), window);
        QVERIFY(bar > 0);
        // For the ordinary row this is 9000 - 1635 = 7365 twips, or 491 pixels at 96 dpi. The nick
        // list starts at this same edge.
        const int outputWidth = std::max(px(width - 1635), 0);
        const int outputTwips = std::max(height - 275 - bar, 0);
        QCOMPARE(window->topicBar()->geometry(), QRect(0, 0, outputWidth, px(bar)));
        QCOMPARE(window->chanrtb()->geometry(), QRect(0, px(bar), outputWidth, px(outputTwips)));
        // The output leaves 275 twips below it, but the input is 375 high, so it reaches 100 twips
        // past the lower edge of the client area. The nick list overlaps the right edge in the
        // same way, 1695 wide in a column of 1635.
        QCOMPARE(window->sendrtb()->geometry(), QRect(0, px(bar + outputTwips), outputWidth, px(375)));
        QCOMPARE(window->membersHeader()->geometry(), QRect(outputWidth, 0, px(1635), px(bar)));
        QCOMPARE(window->nicklist()->geometry(), QRect(outputWidth, px(bar), px(1695), px(outputTwips + 375 + 40)));
        // The console keeps its output's top border above the client area.
        const int consoleHeight = std::max(px(height - 255), 0);
        // The output starts at px(-50), -3 pixels at 96 dpi. The input's top adds two values
        // already rounded, for 6000 twips -3 + 383 = 380, and the expected rectangle has to be
        // built in the same way.
        QCOMPARE(console->RTB()->geometry(), QRect(0, px(-50), px(width), consoleHeight));
        QCOMPARE(console->inputLine()->geometry(), QRect(0, px(-50) + consoleHeight, px(width), px(375)));
    }

    void consoleHidesWithItsHistoryWhenClosed()
    {
        ClientFixture fixture;
        MainWindow &frame = fixture.frame();
        QPointer<ConsoleWindow> console = frame.consoleWindow();
        fixture.client().AppendLine(console->RTB(), QStringLiteral("kept line"), 1);
        console->closeWindow();
        // The QPointer must still be set: closing hides the console instead of deleting it, which
        // is why its lines are there again after the tab click.
        QTRY_VERIFY(console && !console->subWindow()->isVisible());
        QCOMPARE(frame.tabs()->keys(), QStringList{QStringLiteral("Console")});
        frame.tabClicked(0);
        QVERIFY(console->subWindow()->isVisible());
        QVERIFY(console->RTB()->allText().contains(QStringLiteral("kept line")));
    }

    void reconnectOnlyAfterALostConnection()
    {
        ClientFixture::Settings settings;
        // Two retries allow reconnecting; with the fixture's default of 0 the reconnect timer
        // would not start after a loss, as noReconnectWithoutRetries checks.
        settings.retries = 2;
        ClientFixture fixture(settings);
        MainWindow &frame = fixture.frame();
        QVERIFY(fixture.connectToServer());
        frame.disconnectCommand();
        // The blanks around the word matter: a frame that has not connected yet shows
        // "Disconnected" without them, so this text proves that the disconnect was handled.
        QTRY_COMPARE(frame.statusPanel(QStringLiteral("connected_status")), QStringLiteral(" Disconnected "));
        QVERIFY(!frame.reconnectTimer()->isActive());

        QVERIFY(fixture.connectToServer());
        QCOMPARE(frame.statusPanel(QStringLiteral("connected_status")), QStringLiteral(" Connected to ") + fixture.server().address() + u' ');
        const int connections = fixture.server().connections();
        // Shortens the 35 second interval before the connection breaks, so that the next attempt
        // comes within the time QTRY macros wait.
        frame.setReconnectIntervalForTests(300);
        fixture.server().abortClient();
        QTRY_VERIFY(frame.reconnectTimer()->isActive());
        QTRY_COMPARE(fixture.server().connections(), connections + 1);
        QTRY_VERIFY(fixture.client().isConnected());
        QVERIFY(!frame.reconnectTimer()->isActive());
        // 700 ms cover two intervals of 300 ms. A timer left running after the successful attempt
        // would have raised the count by then.
        QTest::qWait(700);   // two more intervals: no second attempt
        QCOMPARE(fixture.server().connections(), connections + 1);
    }

    // The toolbar's Auto Reconnect shows whether a lost connection is tried again, and switches it.
    void autoReconnectButtonSwitchesReconnecting()
    {
        ClientFixture::Settings settings;
        settings.retries = 2;
        ClientFixture fixture(settings);
        MainWindow &frame = fixture.frame();
        QAction *button = frame.toolbarButton(QStringLiteral("reconnect"));
        // The button starts pressed because the settings allow retries; in startState, where they
        // don't, it starts released.
        QVERIFY(button->isChecked());
        QVERIFY(fixture.connectToServer());
        frame.setReconnectIntervalForTests(300);

        button->trigger();   // off: a lost connection waits for the user
        QVERIFY(!button->isChecked());
        const int connections = fixture.server().connections();
        // Waits below for the status text before looking at the timer, since an idle timer before
        // the loss is noticed would prove nothing.
        fixture.server().abortClient();
        QTRY_COMPARE(frame.statusPanel(QStringLiteral("connected_status")), QStringLiteral(" Disconnected "));
        QVERIFY(!frame.reconnectTimer()->isActive());

        // Switching it on has to start the attempt for the connection lost earlier; no further
        // loss follows that could do so.
        button->trigger();   // on again: the lost connection is tried again
        QVERIFY(button->isChecked());
        QTRY_COMPARE(fixture.server().connections(), connections + 1);
    }

    void noReconnectWithoutRetries()
    {
        ClientFixture fixture;   // Retries 0
        QVERIFY(fixture.connectToServer());
        fixture.server().abortClient();
        QTRY_COMPARE(fixture.frame().statusPanel(QStringLiteral("connected_status")), QStringLiteral(" Disconnected "));
        QVERIFY(!fixture.frame().reconnectTimer()->isActive());
    }

    void notifyPoll_data()
    {
        QTest::addColumn<QString>("nicks");
        QTest::addColumn<QString>("sent");
        // The leading blank must not end up in the command, and a list without any nick must send
        // no ISON at all, as the two empty rows expect.
        QTest::newRow("two nicks after a blank") << " alice bob" << "ISON alice bob";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "   " << "";
    }

    void notifyPoll()
    {
        QFETCH(QString, nicks);
        QFETCH(QString, sent);
        ClientFixture fixture;
        fixture.client().NOTIFYNICKS = nicks;
        fixture.frame().notifyPoll();   // disconnected: nothing to send, nothing fails
        QVERIFY(fixture.connectToServer());
        fixture.frame().notifyPoll();
        QVERIFY(fixture.sync());
        // Comparing the whole filtered list checks number and text together: one ISON with the
        // exact nicks, or none for an empty expectation.
        const QStringList lines = fixture.server().lines().filter(QRegularExpression(QStringLiteral("^ISON")));
        QCOMPARE(lines, sent.isEmpty() ? QStringList() : QStringList{sent});
    }

    void notifyWindowRules()
    {
        ClientFixture fixture;
        MainWindow &frame = fixture.frame();
        QAction *button = frame.toolbarButton(QStringLiteral("notify"));
        QVERIFY(!frame.notifyWindow());

        button->trigger();   // pressed
        NotifyWindow *notify = frame.notifyWindow();
        QVERIFY(notify && notify->subWindow()->isVisible());
        const int inch = notify->logicalDpiY();
        // A new notify window is one inch square, so its size in pixels equals the screen's dots
        // per inch, 96 by 96 at 96 dpi.
        QCOMPARE(notify->subWindow()->size(), QSize(inch, inch));
        QCOMPARE(notify->NotifyList()->geometry(), notify->rect());
        QVERIFY(!notify->FirstShow);

        notify->subWindow()->resize(150, 200);
        QTRY_COMPARE(notify->NotifyList()->geometry(), notify->rect());
        // Releasing the button hides the window and keeps the object, so it still takes updates
        // and has its changed size when shown again.
        button->trigger();   // released: hidden, still there
        QVERIFY(!notify->subWindow()->isVisible());
        // The signal is emitted directly, so no server is needed. The double and the trailing
        // blank must not give empty entries: two nicks are expected.
        Q_EMIT fixture.client().onUpdateNotifyWindow(QStringLiteral("alice  bob "));
        QCOMPARE(notify->nicks(), (QStringList{"alice", "bob"}));
        button->trigger();   // pressed again: the size it had
        QCOMPARE(notify->subWindow()->size(), QSize(150, 200));

        QPointer<NotifyWindow> closed = notify;
        notify->subWindow()->close();   // its close box
        QVERIFY(!button->isChecked());
        // The close box, unlike the button, deletes the window, and does so later in the event
        // loop. The wait comes before the next update, which has to create a new one.
        QTRY_VERIFY(!closed);
        Q_EMIT fixture.client().onUpdateNotifyWindow(QStringLiteral("carol"));
        // An update without a window creates one but keeps it hidden; showing it is left to the
        // button.
        QVERIFY(frame.notifyWindow() && !frame.notifyWindow()->subWindow()->isVisible());
        QCOMPARE(frame.notifyWindow()->nicks(), QStringList{QStringLiteral("carol")});
        Q_EMIT fixture.client().onUpdateNotifyWindow(QString());
        QCOMPARE(frame.notifyWindow()->nicks(), QStringList());
        button->trigger();
        // The replacement starts at one inch again: the 150 by 200 belonged to the deleted window
        // and is not carried over.
        QCOMPARE(frame.notifyWindow()->subWindow()->size(), QSize(inch, inch));
    }

    void statusPanelsFollowTheEvents()
    {
        ClientFixture fixture;
        MainWindow &frame = fixture.frame();
        Q_EMIT fixture.client().onBotConnection(QStringLiteral("bob"), 2);
        QCOMPARE(frame.statusPanel(QStringLiteral("bot_user_count")), QStringLiteral(" 2 Bot Connections "));
        Q_EMIT fixture.client().onBotDisconnection(QStringLiteral("bob"), 0);
        QCOMPARE(frame.statusPanel(QStringLiteral("bot_user_count")), QStringLiteral(" 0 Bot Connections "));
        // Whether scripting already runs decides what one press does. Without a script object the
        // press is expected to report Disabled, with one Enabled, so the state is read before the
        // trigger.
        const bool enabledAfterFirst = fixture.client().scripts() != nullptr;
        frame.toolbarButton(QStringLiteral("scripton"))->trigger();
        QCOMPARE(frame.statusPanel(QStringLiteral("script")),
                 enabledAfterFirst ? QStringLiteral(" Script Enabled ") : QStringLiteral(" Script Disabled "));
        Q_EMIT fixture.client().onQueryAppVersion(QStringLiteral("Some Component v9"));
        QVERIFY(frame.consoleWindow()->RTB()->allText().endsWith(QStringLiteral("Some Component v9")));
    }

    void shutdownWhileConnected()
    {
        ClientFixture fixture;
        QVERIFY(fixture.connectToServer());
        QPointer<ChannelWindow> first = channel(fixture, QStringLiteral("#one"));
        QPointer<ChannelWindow> second = channel(fixture, QStringLiteral("#two"));
        QVERIFY(first && second);
        QPointer<ConsoleWindow> console = fixture.frame().consoleWindow();
        fixture.frame().close();
        QVERIFY(!fixture.server().waitForLine(QStringLiteral("QUIT")).isEmpty());
        // Collects PART and QUIT lines together in the order received, so a PART sent for either
        // channel would raise the count above one.
        QStringList order = fixture.server().lines().filter(QRegularExpression(QStringLiteral("^(PART|QUIT)")));
        QCOMPARE(order.size(), 1);   // the quit alone: others see its reason, a bouncer keeps the channels
        QVERIFY(order.at(0).startsWith(QStringLiteral("QUIT")));
        QVERIFY(!fixture.frame().client());
        // The client is gone as soon as close() returns, but the windows may be deleted later by
        // the event loop, so their QPointers are polled.
        QTRY_VERIFY(!first && !second && !console);
    }

    void aboutBox()
    {
        ClientFixture fixture;
        fixture.frame().showAbout();
        auto *splash = fixture.frame().findChild<SplashScreen *>(QStringLiteral("frmSplash"));
        QVERIFY(splash && splash->isVisible());
        QCOMPARE(splash->windowTitle(), QStringLiteral("Version 1.3.82"));
        // Watches for the deletion, as a key press or a click must free the box and not merely
        // hide it. The second round fetches the newly made box under the same object name.
        QPointer<SplashScreen> watch = splash;
        QTest::keyClick(splash, Qt::Key_Space);
        QTRY_VERIFY(!watch);
        fixture.frame().showAbout();
        watch = fixture.frame().findChild<SplashScreen *>(QStringLiteral("frmSplash"));
        QTest::mouseClick(watch, Qt::LeftButton);
        QTRY_VERIFY(!watch);

        QWidget *ident = fixture.frame().findChild<QWidget *>(QStringLiteral("IDSRV"));
        // The hidden form exists as a child of the frame, so it is found by its object name
        // although it is not shown.
        QVERIFY(ident && !ident->isVisible());
        QCOMPARE(ident->windowTitle(), QStringLiteral("Form1"));
    }
};

// Supplies a main() with a full QApplication, which widgets need. The moc file after it is
// included because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
