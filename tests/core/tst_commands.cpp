// Typed lines: the command table (lines sent to a loopback server, echoes), missing arguments,
// the notify list, and unknown commands for the scripts.

#include "FakeWindows.h"
#include "TestEvents.h"

#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "text/Palette.h"

#include <QRegularExpression>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Character code 1, which frames CTCP queries and actions inside a PRIVMSG; the expected lines
// below are built with it because it cannot be typed visibly.
const QString M = QString(QChar(1));
const QString DccChat = QStringLiteral("(dcc chat)");   // the target column's name for "no target"

// Gives the colour settings different numbers, so the colour of an echo tells which setting it
// came from. The table in typedLine_data repeats these numbers, so the two must change together.
QStringList Settings()
{
    return ClientSettings({"DISPLAY/THEME=classic", "COLOR/MESSAGECOLOR=1", "COLOR/JOINCOLOR=2", "COLOR/ACTIONCOLOR=3", "COLOR/NOTICECOLOR=5",
                           "COLOR/MODECOLOR=6", "COLOR/CTCPCOLOR=9"});
}

// Turns a table cell into the target argument. An empty cell stays an optional that holds an empty
// string, which stands for the console; only the special name gives nullopt. The client treats the
// two differently: the script test expects a console call for the first and no call for the
// second.
std::optional<QString> Target(const QString &column)
{
    return column == DccChat ? std::nullopt : std::optional<QString>(column);
}

} // namespace

// One client and one loopback server serve nearly all the tests, and Qt Test runs the slots in the
// order they are declared. Joined channels, open windows and lists therefore carry over from one
// test to the next, which is why some tests clear a list or count from a starting value. A test
// that ends the session, such as quitDisconnects, needs a client and server of its own.
class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all the tests. If the connection fails here, Qt Test runs none of the test
    // functions, since they all rely on a connected client.
    void initTestCase()
    {
        // The folder comes first because the client's settings live in it. It stays for the whole
        // run, so that ignoreListIsKept can start further clients on the same path.
        m_folder = std::make_unique<QTemporaryDir>();
        m_fixture = std::make_unique<ClientFixture>(m_folder->path(), Settings());
        QVERIFY(m_fixture->connectTo(m_server));
    }
    // Runs before every test function and every table row. It undoes the switching off of the
    // scripts at the end of unknownCommandsGoToTheScriptsWithTheirWindow, even if that test stops
    // early.
    void init() { m_fixture->scripts->setEnabled(true); }
    // Drops the client while the server and the folder still exist. Left to the destructor,
    // m_server would go first, because it is declared last.
    void cleanupTestCase() { m_fixture.reset(); }

    // Rows for typedLine. An empty "sent" list demands that nothing reaches the server, and an
    // empty "echo" that nothing is printed. The colour is compared only when there is an echo, so
    // the 0 in the other rows is a mere filler.
    void typedLine_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("echo");   // empty: none
        QTest::addColumn<int>("colour");
        // The numbers given in Settings(): usage lines are expected in the notice colour 5, while
        // the echo of /notice is expected in the CTCP colour 9.
        const int message = 1, join = 2, action = 3, usage = 5, ctcp = 9;
        QTest::newRow("join") << "" << "/join #a,#b" << QStringList{"JOIN :#a,#b"} << "**tarvex** ->JOIN #a,#b" << join;
        QTest::newRow("command word in capitals") << "#c" << "/JoIn #x" << QStringList{"JOIN :#x"}
                                                  << "**tarvex** ->JOIN #x" << join;
        // Only the blank after the nick separates; the rest is sent as typed, with its inner and
        // trailing blanks. The three blanks after **bob** in the echo belong to the format, those
        // between the words to the text.
        QTest::newRow("msg keeps the blanks") << "" << "/msg bob hello   there " << QStringList{"PRIVMSG bob :hello   there "}
                                              << "[PRIVATE] **bob**   hello   there " << message;
        QTest::newRow("whois") << "" << "/whois alice" << QStringList{"WHOIS :alice"} << "" << 0;
        // Unlike message text, a nick loses the blanks on both sides.
        QTest::newRow("nick is trimmed") << "" << "/nick   newnick  " << QStringList{"NICK :newnick"} << "" << 0;
        QTest::newRow("away") << "" << "/away gone fishing" << QStringList{"AWAY :gone fishing"} << "" << 0;
        // Without a text the command still sends the colon, that is an empty parameter, which is
        // how the away state is ended.
        QTest::newRow("away alone comes back") << "" << "/away" << QStringList{"AWAY :"} << "" << 0;
        QTest::newRow("whowas") << "" << "/whowas bob" << QStringList{"WHOWAS :bob"} << "" << 0;
        QTest::newRow("who") << "" << "/who #c" << QStringList{"WHO :#c"} << "" << 0;
        // A mode or topic change shows when the server confirms it, not when it is asked for.
        QTest::newRow("mode") << "#c" << "/mode #c +o bob" << QStringList{"MODE #c +o bob"} << "" << 0;
        QTest::newRow("topic") << "" << "/topic #c new  topic" << QStringList{"TOPIC #c :new  topic"} << "" << 0;
        // The query word is not put in capitals: "version" goes out between the two markers just
        // as it was typed.
        QTest::newRow("ctcp as typed") << "" << "/ctcp bob version" << QStringList{"PRIVMSG bob :" + M + "version" + M}
                                       << " **bob**   version" << ctcp;
        QTest::newRow("notice in the ctcp colour") << "" << "/notice bob hi there" << QStringList{"NOTICE bob :hi there"}
                                                   << "[NOTICE]**bob**   hi there" << ctcp;
        // The receiver comes from the window, not from the line, so the whole rest is the action
        // text, double blank included.
        QTest::newRow("action in a channel") << "#c" << "/action waves  hello" << QStringList{"PRIVMSG #c :" + M + "ACTION waves  hello" + M}
                                             << "*tarvex  waves  hello" << action;
        QTest::newRow("action in a private window") << "bob" << "/ACTION grins" << QStringList{"PRIVMSG bob :" + M + "ACTION grins" + M}
                                                    << "*tarvex  grins" << action;
        QTest::newRow("invite") << "" << "/invite bob #c" << QStringList{"INVITE bob #c"} << "" << 0;
        // With no channel in the line the window's own is taken, and the status prefix is cut from
        // the nick: "+bob" typed in #c gives "INVITE bob #c".
        QTest::newRow("invite to this channel") << "#c" << "/invite +bob" << QStringList{"INVITE bob #c"} << "" << 0;
        QTest::newRow("me in a channel") << "#c" << "/me waves" << QStringList{"PRIVMSG #c :" + M + "ACTION waves" + M}
                                         << "*tarvex  waves" << action;
        QTest::newRow("ME in a private window") << "bob" << "/ME grins" << QStringList{"PRIVMSG bob :" + M + "ACTION grins" + M}
                                                << "*tarvex  grins" << action;
        QTest::newRow("part this channel") << "#c" << "/part" << QStringList{"PART #c"} << "" << 0;
        // The first word is no channel name, so the whole rest is the reason and the channel comes
        // from the window.
        QTest::newRow("part with a reason") << "#c" << "/PART see you  all" << QStringList{"PART #c :see you  all"} << "" << 0;
        // Here the first word starts with #, so it names the channel and only "bye" is left as the
        // reason. This form needs no channel window.
        QTest::newRow("part another channel") << "" << "/part #other bye" << QStringList{"PART #other :bye"} << "" << 0;
        QTest::newRow("kick") << "#c" << "/kick bob" << QStringList{"KICK #c bob"} << "" << 0;
        // The @ is cut from the nick, and what follows the nick becomes one last parameter after a
        // colon, so that a reason of several words stays whole.
        QTest::newRow("kick a prefixed nick with a reason") << "#c" << "/Kick @bob too loud" << QStringList{"KICK #c bob :too loud"}
                                                            << "" << 0;
        QTest::newRow("kick in another channel") << "" << "/kick #x bob" << QStringList{"KICK #x bob"} << "" << 0;
        // A word that is already a mask goes out unchanged.
        QTest::newRow("ban a mask") << "#c" << "/ban *!*@evil.example" << QStringList{"MODE #c +b *!*@evil.example"} << "" << 0;
        // A bare nick becomes nick!*@* as long as the session knows no host for it;
        // banUsesAKnownHost covers the other case.
        QTest::newRow("ban a nick of unknown host") << "#c" << "/ban %bob" << QStringList{"MODE #c +b bob!*@*"} << "" << 0;
        QTest::newRow("unban a mask in another channel") << "" << "/unban #x bob!u@h" << QStringList{"MODE #x -b bob!u@h"}
                                                         << "" << 0;
        // Four nicks need two lines, as one MODE line takes three at the most here: "+ooo a b c",
        // then "+o d". Status prefixes are cut from the nicks first.
        QTest::newRow("op, three a line") << "#c" << "/op a @b +c d" << QStringList{"MODE #c +ooo a b c", "MODE #c +o d"}
                                          << "" << 0;
        QTest::newRow("deop") << "#c" << "/DEOP a" << QStringList{"MODE #c -o a"} << "" << 0;
        QTest::newRow("voice in another channel") << "" << "/voice #x a b" << QStringList{"MODE #x +vv a b"} << "" << 0;
        QTest::newRow("devoice") << "#c" << "/devoice ~a" << QStringList{"MODE #c -v a"} << "" << 0;
        QTest::newRow("names of this channel") << "#c" << "/names" << QStringList{"NAMES #c"} << "" << 0;
        QTest::newRow("names of another") << "" << "/names #x" << QStringList{"NAMES #x"} << "" << 0;
        // The rest of the line is the raw IRC line. Nothing is added or tidied, so the double
        // blank survives.
        QTest::newRow("quote as typed") << "" << "/quote PRIVMSG x :hi  there" << QStringList{"PRIVMSG x :hi  there"} << ""
                                        << 0;
        QTest::newRow("raw") << "#c" << "/RAW VERSION" << QStringList{"VERSION"} << "" << 0;
        QTest::newRow("text in a channel") << "#c" << "hello  world " << QStringList{"PRIVMSG #c :hello  world "} << "" << 0;
        // 300 + 1 + 300 = 601 characters, while an IRC line holds 512 bytes with its line end. The
        // cut is expected at the blank, which is dropped, so each message carries 300 letters.
        const QString longText = QString(300, u'a') + u' ' + QString(300, u'b');   // past one line's room
        QTest::newRow("long text in two messages") << "#c" << longText
                                                   << QStringList{"PRIVMSG #c :" + QString(300, u'a'),
                                                                  "PRIVMSG #c :" + QString(300, u'b')}
                                                   << "" << 0;
        QTest::newRow("one word in a private window") << "bob" << "hi" << QStringList{"PRIVMSG bob :hi"} << "" << 0;
        // Plain text in the console has no receiver. It is dropped without a usage line, unlike a
        // command that lacks its arguments.
        QTest::newRow("text in the console") << "" << "hello there" << QStringList{} << "" << 0;
        QTest::newRow("text without target") << DccChat << "hello" << QStringList{} << "" << 0;

        // From here on the rows are refusals: nothing is sent, and the usage line is the only
        // output.
        QTest::newRow("msg alone") << "" << "/msg" << QStringList{} << "Usage: /msg <nick> <text>" << usage;
        QTest::newRow("msg without text") << "" << "/msg bob" << QStringList{} << "Usage: /msg <nick> <text>" << usage;
        // A nick followed by a single blank still counts as having no text, so no empty message
        // goes out.
        QTest::newRow("msg with empty text") << "" << "/msg bob " << QStringList{} << "Usage: /msg <nick> <text>" << usage;
        // Naming the channel alone does not ask the server for the topic; the text is required
        // even in that channel's window.
        QTest::newRow("topic without text") << "#c" << "/topic #c" << QStringList{} << "Usage: /topic <channel> <text>"
                                            << usage;
        QTest::newRow("whois alone") << "" << "/whois" << QStringList{} << "Usage: /whois <nick>" << usage;
        QTest::newRow("join alone") << "" << "/join" << QStringList{} << "Usage: /join <channel>" << usage;
        QTest::newRow("nick of blanks") << "" << "/nick   " << QStringList{} << "Usage: /nick <new nick>" << usage;
        QTest::newRow("mode alone") << "" << "/MODE" << QStringList{} << "Usage: /mode <channel or nick> <modes> [parameters]"
                                    << usage;
        QTest::newRow("ctcp without query") << "" << "/ctcp bob" << QStringList{} << "Usage: /ctcp <nick> <query>" << usage;
        QTest::newRow("notice alone") << "" << "/notice" << QStringList{} << "Usage: /notice <nick> <text>" << usage;
        QTest::newRow("action in the console") << "" << "/action waves" << QStringList{}
                                               << "Usage: /action <text> (in a channel or private window)" << usage;
        // No target at all is refused in the same way as the console's empty target.
        QTest::newRow("action in a dcc chat") << DccChat << "/action waves" << QStringList{}
                                              << "Usage: /action <text> (in a channel or private window)" << usage;
        QTest::newRow("action without text") << "#c" << "/action" << QStringList{}
                                             << "Usage: /action <text> (in a channel or private window)" << usage;
        QTest::newRow("invite alone") << "" << "/invite" << QStringList{} << "Usage: /invite <nick> [#channel]" << usage;
        QTest::newRow("invite without a channel in the console") << "" << "/invite bob" << QStringList{}
                                                                 << "Usage: /invite <nick> [#channel]" << usage;
        QTest::newRow("dcc alone") << "" << "/dcc" << QStringList{} << "Usage: /dcc <nick>" << usage;
        QTest::newRow("chat alone") << "" << "/chat" << QStringList{} << "Usage: /chat <nick>" << usage;
        QTest::newRow("notify alone") << "" << "/notify" << QStringList{} << "Usage: /notify <nick> [nick ...]" << usage;
        QTest::newRow("server alone") << "" << "/server" << QStringList{} << "Usage: /server [-new] [-tls] <host> [port or +port]" << usage;
        QTest::newRow("me in the console") << "" << "/me waves" << QStringList{}
                                           << "Usage: /me <text> (in a channel or private window)" << usage;
        QTest::newRow("part in the console") << "" << "/part" << QStringList{} << "Usage: /part [#channel] [reason]" << usage;
        // "bye" is not a channel and neither is the window "bob", so there is nothing to leave;
        // the word is not taken for a channel.
        QTest::newRow("part in a private window") << "bob" << "/part bye" << QStringList{} << "Usage: /part [#channel] [reason]"
                                                  << usage;
        // The only word is read as the channel, which leaves no nick, even though the window is
        // that same channel.
        QTest::newRow("kick without a nick") << "#c" << "/kick #c" << QStringList{} << "Usage: /kick [#channel] <nick> [reason]"
                                             << usage;
        QTest::newRow("kick in the console") << "" << "/kick bob" << QStringList{} << "Usage: /kick [#channel] <nick> [reason]"
                                             << usage;
        QTest::newRow("ban alone") << "#c" << "/ban" << QStringList{} << "Usage: /ban [#channel] <nick or mask>" << usage;
        // Cutting the prefix from "@" leaves an empty nick, which counts as none. Otherwise a mode
        // change without a name would be sent.
        QTest::newRow("op of nobody") << "#c" << "/op  @ " << QStringList{} << "Usage: /op [#channel] <nick> [nick ...]" << usage;
        QTest::newRow("voice in the console") << "" << "/voice a" << QStringList{} << "Usage: /voice [#channel] <nick> [nick ...]"
                                              << usage;
        QTest::newRow("names in the console") << "" << "/names" << QStringList{} << "Usage: /names [#channel]" << usage;
        QTest::newRow("query alone") << "" << "/query" << QStringList{} << "Usage: /query <nick> [text]" << usage;
        // A private window cannot be opened for a channel name, so this gets the usage line
        // although an argument is there.
        QTest::newRow("query of a channel") << "" << "/query #c" << QStringList{} << "Usage: /query <nick> [text]" << usage;
        QTest::newRow("ping alone") << "" << "/ping" << QStringList{} << "Usage: /ping <nick>" << usage;
        QTest::newRow("quote alone") << "" << "/quote" << QStringList{} << "Usage: /quote <IRC line>" << usage;
        QTest::newRow("unignore alone") << "" << "/unignore  " << QStringList{} << "Usage: /unignore <nick or mask>" << usage;
    }

    // Runs one row. The target is only a name here: no window for #c or bob has been opened, so
    // the test depends on the text and the target alone, and the echo lands in a box of its own.
    void typedLine()
    {
        QFETCH(QString, target);
        QFETCH(QString, typed);
        QFETCH(QStringList, sent);
        QFETCH(QString, echo);
        QFETCH(int, colour);
        ClientFixture &f = *m_fixture;
        FakeOutput box;
        // sentBy runs the lambda and returns the lines the server got from it, so the comparison
        // below also catches a line too many.
        const QStringList lines = f.sentBy(m_server, [&] { f.client->ProcessUserCommands(&box, typed, Target(target)); });
        QCOMPARE(lines, sent);
        // The whole list is compared, so a second printed line fails the row as surely as a
        // missing one.
        QCOMPARE(box.lines, echo.isEmpty() ? QStringList() : QStringList{echo});
        // Without an echo there is no style to look at, and first() on an empty list is not
        // allowed.
        if (!echo.isEmpty())
            QCOMPARE(box.styles.first().colour, PaletteColour(colour));
        // Commands from the table are handled by the client alone. The recorded calls are not
        // cleared between rows, so one stray call fails the rows after it as well.
        QVERIFY(f.scripts->calls.isEmpty());
    }

    void notifyListGrowsWithoutRepeats()
    {
        ClientFixture &f = *m_fixture;
        // Starts from an empty list, whatever the shared client has gathered so far.
        f.client->NOTIFYNICKS.clear();
        FakeOutput box;
        const auto type = [&](const QString &line) {
            return f.sentBy(m_server, [&] { f.client->ProcessUserCommands(&box, line, QString()); });
        };
        // Every nick is stored with a blank before it, and the stored text is put after "ISON ",
        // hence the two blanks in the line.
        QCOMPARE(type("/notify alice bob"), QStringList({"ISON  alice bob"}));
        QCOMPARE(f.client->NOTIFYNICKS, " alice bob");
        // A listed nick in other capitals is not added again, yet the query for the whole list is
        // still sent.
        QCOMPARE(type("/notify ALICE"), QStringList({"ISON  alice bob"}));
        // Bob is skipped in the middle of the line, while carol and dave are appended in the order
        // typed.
        QCOMPARE(type("/notify carol Bob dave"), QStringList({"ISON  alice bob carol dave"}));
        QCOMPARE(type("/notify ali"), QStringList({"ISON  alice bob carol dave"}));   // part of a listed nick
        // A repeat within one line counts as well: the second erin finds the first already listed.
        QCOMPARE(type("/notify erin erin"), QStringList({"ISON  alice bob carol dave erin"}));
        QVERIFY(box.lines.isEmpty());
    }

    void unknownCommandsGoToTheScriptsWithTheirWindow()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *channel = f.join("#Room");
        // The recorded calls name a window by its object name, so these names show which window a
        // script was given.
        channel->setObjectName("chanRoom");
        f.client->handlePrivateMessage(TestEvents::privateMessage("Bob", "hi"));
        f.message("Bob")->setObjectName("messgBob");
        f.join("&local")->setObjectName("chanLocal");   // a channel of another prefix
        // Joining and receiving a message may have called the scripts too; only the typed lines
        // below are to count.
        f.scripts->calls.clear();
        FakeOutput box;
        const QStringList sent = f.sentBy(m_server, [&] {
            // Windows are found whatever the capitals: "#room" leads to the window joined as
            // "#Room", and "bob" below to the one for "Bob". The command word itself is handed
            // over as typed.
            f.client->ProcessUserCommands(&box, "/Slap Bob with a trout", QString("#room"));
            f.client->ProcessUserCommands(&box, "/SLAP alice", QString("bob"));
            f.client->ProcessUserCommands(&box, "/hello", QString(""));
            f.client->ProcessUserCommands(&box, "/hello there", std::nullopt);   // a DCC chat: no window to hand over
            // A target without an open window makes no call and does not fall back to the console.
            f.client->ProcessUserCommands(&box, "/hello there", QString("#nowhere"));
            f.client->ProcessUserCommands(&box, "/hello local", QString("&local"));
        });
        QVERIFY(sent.isEmpty());
        QVERIFY(box.lines.isEmpty());
        // Six lines give four calls, since the one without target and the one for #nowhere are
        // left out. The parts are window, command word and rest; the kind of window picks the
        // handler, and a lone "/hello" has an empty rest.
        QCOMPARE(f.scripts->calls, QStringList({"onChanCommands(chanRoom|/Slap|Bob with a trout)",
                                                "onMsgCommands(messgBob|/SLAP|alice)",
                                                "onConsoleCommands(WConsole|/hello|)",
                                                "onChanCommands(chanLocal|/hello|local)"}));
        f.scripts->setEnabled(false);
        f.scripts->calls.clear();
        f.client->ProcessUserCommands(&box, "/slap x", QString("#room"));
        QVERIFY(f.scripts->calls.isEmpty());
    }

    void dccCommandAsksTheMainWindowForFiles()
    {
        ClientFixture &f = *m_fixture;
        // The command does not pick a file itself: it emits this signal with the nick, and the spy
        // takes the place of the main window.
        QSignalSpy select(f.client.get(), &ClientManager::onSelectFileForDCCSend);
        FakeOutput box;
        f.client->ProcessUserCommands(&box, "/dcc bob", QString());
        QCOMPARE(select.size(), 1);
        QCOMPARE(select.first().at(0).toString(), "bob");
    }

    void chatCommandOpensAWindowAndOffersAChat()
    {
        ClientFixture &f = *m_fixture;
        FakeOutput box;
        // The list of chat windows is shared by all tests, so the new window is counted from the
        // present size.
        const int before = int(f.windows.chats.size());
        f.client->ProcessUserCommands(&box, "/chat bob", QString());
        QCOMPARE(f.windows.chats.size(), before + 1);
        FakeChat *chat = f.windows.chats.last();
        QVERIFY(chat->shown);
        QCOMPARE(chat->caption(), "[bob] DCC Chat");
        // The window is registered under its handle number as text, not under the nick.
        QCOMPARE(f.client->dccWins()->find(QString::number(chat->handle())), chat);
        // The offer carries the address and the port as plain numbers. Their values depend on the
        // machine, so only the form is matched.
        QVERIFY(!m_server.waitFor(QRegularExpression("^PRIVMSG bob :\\x01DCC CHAT chat \\d+ \\d+\\x01$")).isEmpty());
        chat->closeWindow();
    }

    // "/part" sends its own line with the reason and takes the window away, without the
    // window's own PART.
    void partTakesTheWindowAway()
    {
        ClientFixture &f = *m_fixture;
        // A QPointer turns null when its window is destroyed, so the test can see the deletion
        // without touching freed memory.
        QPointer<FakeChannel> channel = f.join("#gone");
        QSignalSpy killed(f.client.get(), &ClientManager::onKillChannelWindow);
        const QStringList sent = f.sentBy(m_server, [&] {
            f.client->ProcessUserCommands(&channel->out, "/part bye now", channel->tag());
            // Closed and freed before the closing marker: a PART its closing sent would be seen.
            QVERIFY(QTest::qWaitFor([&] { return channel.isNull(); }));
        });
        // Exactly one PART, the one with the reason. A second line "PART #gone" from the closing
        // window would make the lists differ.
        QCOMPARE(sent, QStringList({"PART #gone :bye now"}));
        QCOMPARE(f.channel("#gone"), nullptr);
        QVERIFY(channel.isNull());
        QCOMPARE(killed.size(), 1);
    }

    void closeAndClearActOnTheirWindow()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *channel = f.join("#shut");
        // Puts a line into the window, so that /clear has something to remove.
        f.client->handleChannelMessage(TestEvents::channelMessage("alice", "#shut", "some text"));
        f.client->ProcessUserCommands(&channel->out, "/clear", channel->tag());
        QVERIFY(channel->out.lines.isEmpty());
        const QStringList sent = f.sentBy(m_server, [&] { f.client->ProcessUserCommands(&channel->out, "/CLOSE", channel->tag()); });
        QCOMPARE(sent, QStringList({"PART #shut"}));   // the window's own close parts the channel
        QCOMPARE(f.channel("#shut"), nullptr);

        // Closing a private window is checked by its closed flag and by its leaving the registry,
        // as there is no channel to part.
        f.client->handlePrivateMessage(TestEvents::privateMessage("dave", "hello"));
        FakeMessage *message = f.message("dave");
        f.client->ProcessUserCommands(&message->out, "/close", QString("dave"));
        QVERIFY(message->closed);
        QCOMPARE(f.client->messWins()->find("dave"), nullptr);

        // The console is the one window that /close refuses; it answers with a line instead.
        f.client->ProcessUserCommands(&f.console(), "/close", QString());
        QCOMPARE(f.console().last(), "The console stays open (File > Exit ends the program).");
    }

    // "/query" opens the window in front (the user asked for it) and sends the text there.
    void queryOpensAWindowAndSends()
    {
        ClientFixture &f = *m_fixture;
        // Forgets earlier window calls, so that the count at the end is about erin's window alone.
        f.windows.calls.clear();
        FakeOutput box;
        // The @ is cut from the nick, while the text keeps its double blank.
        const QStringList sent = f.sentBy(m_server, [&] { f.client->ProcessUserCommands(&box, "/query @erin hi  you", QString()); });
        QCOMPARE(sent, QStringList({"PRIVMSG erin :hi  you"}));
        FakeMessage *window = f.message("erin");
        QVERIFY(window);
        QVERIFY(window->shown);
        QVERIFY(!window->inBackground);
        // The sent text is echoed in the new window, not in the box the command was typed in,
        // which stays empty to the end.
        QCOMPARE(window->out.lines, QStringList({"[[tarvex]]   hi  you"}));
        // The same nick in capitals finds the open window, so there is still only one
        // createMessageWindow call.
        f.client->ProcessUserCommands(&box, "/query ERIN", QString());
        QCOMPARE(f.windows.calls.filter("createMessageWindow").size(), 1);
        QVERIFY(box.lines.isEmpty());
    }

    // "/ping": a time-stamped query; the matching reply shows the round trip, once.
    void pingShowsTheRoundTrip()
    {
        ClientFixture &f = *m_fixture;
        FakeOutput box;
        const QStringList sent = f.sentBy(m_server, [&] { f.client->ProcessUserCommands(&box, "/ping Bob", QString()); });
        QCOMPARE(sent.size(), 1);
        // Captures the time stamp, which has to come back unchanged for the reply to count as
        // ours.
        const QRegularExpressionMatch query = QRegularExpression("^PRIVMSG Bob :\\x01PING (\\d+)\\x01$").match(sent.first());
        QVERIFY2(query.hasMatch(), qPrintable(sent.first()));
        QCOMPARE(box.last(), "[PING] Bob?");
        f.client->handleNotice("bob", "PING 12");   // not our time stamp
        // A stamp that does not match is shown like any other notice, and the pending ping stays
        // open for the true reply below.
        QCOMPARE(f.console().last(), "[bob] PING 12");
        // A round trip that takes measurable time.
        QTest::qWait(20);
        // The query went to "Bob" and the reply comes from "bob": the two are matched without
        // regard to capitals.
        f.client->handleNotice("bob", "PING " + query.captured(1));
        const QRegularExpressionMatch reply = QRegularExpression("^\\[PING\\] reply from bob: (\\d+) ms$").match(f.console().last());
        QVERIFY2(reply.hasMatch(), qPrintable(f.console().last()));
        // The wait above lasted at least 20 ms, so a smaller figure would mean the time was not
        // counted from the sending.
        QVERIFY(reply.captured(1).toInt() >= 20);
        f.client->handleNotice("bob", "PING " + query.captured(1));   // a repeat is an ordinary notice
        QCOMPARE(f.console().last(), "[bob] PING " + query.captured(1));
    }

    // The ignore list lives in the settings file: a new client reads it back.
    void ignoreListIsKept()
    {
        ClientFixture &f = *m_fixture;
        FakeOutput box;
        f.client->ProcessUserCommands(&box, "/ignore", QString());
        QCOMPARE(box.last(), "Nobody is ignored.");
        // A nick is completed to a mask after its prefix is cut: "@pest" becomes pest!*@*. The
        // next line completes a host: "*@spam.example" becomes *!*@spam.example.
        f.client->ProcessUserCommands(&box, "/ignore @pest", QString());
        QCOMPARE(box.last(), "Ignoring pest!*@*: its messages, notices, CTCPs and DCC offers are dropped.");
        f.client->ProcessUserCommands(&box, "/ignore *@spam.example", QString());
        // The comparison is made without regard to capitals, so PEST is the listed pest. The
        // answer repeats the word as typed, not the stored mask.
        f.client->ProcessUserCommands(&box, "/IGNORE PEST", QString());
        QCOMPARE(box.last(), "Already ignored: PEST");
        f.client->ProcessUserCommands(&box, "/ignore", QString());
        QCOMPARE(box.last(), "Ignored: pest!*@*, *!*@spam.example");
        {
            // This client gets the folder but no settings, so its masks can only come from what
            // the first one saved. The block ends its life before the list changes again.
            ClientFixture second(m_folder->path());
            QCOMPARE(second.client->ignoredMasks(), QStringList({"pest!*@*", "*!*@spam.example"}));
        }
        // The nick alone is enough to remove the mask made from it; the second try finds nothing
        // left.
        f.client->ProcessUserCommands(&box, "/unignore pest", QString());
        QCOMPARE(box.last(), "No longer ignored: pest");
        f.client->ProcessUserCommands(&box, "/unignore pest", QString());
        QCOMPARE(box.last(), "Not ignored: pest");
        ClientFixture third(m_folder->path());
        QCOMPARE(third.client->ignoredMasks(), QStringList({"*!*@spam.example"}));
        // Empties the list of the shared client, so that the tests after this one drop nobody's
        // messages.
        f.client->ProcessUserCommands(&box, "/unignore *@spam.example", QString());
        QVERIFY(f.client->ignoredMasks().isEmpty());
    }

    // A nick the session has seen is banned by its host.
    void banUsesAKnownHost()
    {
        ClientFixture &f = *m_fixture;
        // The line comes from the server rather than through a handler call, because it is the
        // engine that remembers hosts. It arrives over a socket, so the test has to wait until the
        // host is known.
        m_server.sendLine(":troll!~t@troll.example PRIVMSG #c :hi");
        QVERIFY(QTest::qWaitFor([&] { return !f.client->irc()->userHostOf("troll").isEmpty(); }));
        FakeOutput box;
        const QStringList sent = f.sentBy(m_server, [&] { f.client->ProcessUserCommands(&box, "/ban troll", QString("#c")); });
        QCOMPARE(sent, QStringList({"MODE #c +b *!*@troll.example"}));
    }

    void listFeedsTheChannelListWindow()
    {
        ClientFixture &f = *m_fixture;
        FakeChannelList &list = f.windows.channelListWindow;
        FakeOutput box;
        // The word after /list is a filter for the window and is not sent: the server gets a bare
        // LIST.
        const QStringList sent = f.sentBy(m_server, [&] { f.client->ProcessUserCommands(&box, "/list linux", QString()); });
        QCOMPARE(sent, QStringList({"LIST"}));
        QCOMPARE(list.filter, "linux");
        // The command has already begun the list at this point, so the count is taken after it and
        // must stay the same through the answer.
        const int begun = list.begun;
        // The numerics of an answer: 321 is the heading, 322 one channel with its users and topic,
        // 323 the end.
        f.client->handleNumericReply(321, {"Channel", "Users  Name"});
        f.client->handleNumericReply(322, {"#linux", "42", "All about it"});
        f.client->handleNumericReply(322, {"#other", "3", ""});
        f.client->handleNumericReply(323, {"End of LIST"});
        QCOMPARE(list.begun, begun);   // the start of the answer does not empty it again
        // #other does not contain "linux" and is still handed over; the filter is not applied on
        // the way to the window. An empty topic leaves an empty last part.
        QCOMPARE(list.rows, QStringList({"#linux|42|All about it", "#other|3|"}));
        QVERIFY(list.ended);
        // An answer nobody asked for with /list (a LIST typed with /quote) starts a list of its own.
        f.client->handleNumericReply(322, {"#third", "1", "t"});
        // The former list has ended, so a lone 322 begins a new one, and the old rows are gone.
        QCOMPARE(list.begun, begun + 1);
        QCOMPARE(list.rows, QStringList({"#third|1|t"}));
    }

    void helpHasALineForEveryCommand()
    {
        ClientFixture &f = *m_fixture;
        FakeOutput box;
        f.client->ProcessUserCommands(&box, "/help", QString());
        // The order is that of the help text. A new command needs its word here at the same place,
        // or the lines below no longer match.
        const QStringList words{"/join", "/part", "/msg", "/query", "/me", "/action", "/notice", "/ctcp", "/ping",
                                "/whois", "/whowas", "/who", "/setname", "/nick", "/away", "/topic", "/mode", "/kick", "/ban",
                                "/unban", "/op", "/deop", "/voice", "/devoice", "/invite", "/names", "/list",
                                "/notify", "/ignore", "/unignore", "/dcc", "/chat", "/quote", "/raw", "/clear",
                                "/close", "/server", "/connect", "/newserver", "/quit", "/help"};
        QCOMPARE(box.lines.size(), words.size() + 1);
        // The blank after the word matters: without it "/who" would also accept the line of
        // "/whois".
        for (int i = 0; i < words.size(); ++i)
            QVERIFY2(box.lines.at(i + 1).startsWith(words.at(i) + ' ') || box.lines.at(i + 1).startsWith(words.at(i) + "  -"),
                     qPrintable(box.lines.at(i + 1)));
        box.lines.clear();
        // A single command may be asked for without its slash and in any capitals; the answer is
        // then its one line, without the heading.
        f.client->ProcessUserCommands(&box, "/help KICK", QString());
        QCOMPARE(box.lines, QStringList({"/kick [#channel] <nick> [reason]  -  removes a nick from the channel"}));
        f.client->ProcessUserCommands(&box, "/help /slap", QString());
        QCOMPARE(box.last(), "/slap is not a command of the client; the scripts may know it.");
    }

    // "/quit" with a reason or the quit message; like File > Disconnect it ends the session.
    void quitDisconnects_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("with a reason") << "/quit time for bed" << "QUIT :time for bed";
        // Without a reason the text comes from the CLIENT/QUIT setting, which quitDisconnects
        // gives its client.
        QTest::newRow("the quit message") << "/QUIT" << "QUIT :Bye from the tests";
    }

    // Works on its own client and server, because the command ends the session that the other
    // tests share.
    void quitDisconnects()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QTemporaryDir folder;
        ClientFixture f(folder.path(), Settings() << "CLIENT/QUIT=Bye from the tests");
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // An open channel is needed to show that quitting neither parts it nor closes its window.
        f.join("#c");
        QSignalSpy disconnected(f.client.get(), &ClientManager::onDisconnect);
        f.client->ProcessUserCommands(&f.console(), typed, QString());
        // The expected line is escaped, so that signs in a reason are compared as text and not
        // read as a pattern.
        QVERIFY(!server.waitFor(QRegularExpression("^" + QRegularExpression::escape(sent) + "$")).isEmpty());
        QVERIFY(!f.client->isConnected());
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(server.lines().filter(QRegularExpression("^PART")).isEmpty());   // the quit reason is what others see
        QVERIFY(f.channel("#c") != nullptr);
        // A second /quit has no session to end, so it only says so in the console.
        f.client->ProcessUserCommands(&f.console(), typed, QString());
        QCOMPARE(f.console().last(), "Not connected.");
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ClientFixture> m_fixture;
    FakeIrcServer m_server;
};

// Needs no display: the main function makes a QCoreApplication only, and the windows in these
// tests are fakes.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
