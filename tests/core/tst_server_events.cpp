// Connection events and the text the server sends: the console, channel and private windows.

#include "FakeWindows.h"
#include "TestEvents.h"

#include "core/WindowRegistry.h"
#include "protocol/BotEngine.h"
#include "protocol/DccEngine.h"
#include "protocol/IrcEngine.h"
#include "text/Palette.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Character code 1 is the CTCP delimiter. The rows of channelMessage_data put it before ACTION
// and, except where a row leaves the closing one out, after the text.
const QString Marker = QString(QChar(1));

// The colour keys get numbers that all differ, so a line written in the wrong category shows as a
// wrong PaletteColour, for instance 6 for a mode line against 5 for a notice. The tests repeat
// these numbers as literals: a change here has to be made there too.
QStringList Settings()
{
    return ClientSettings({"DISPLAY/THEME=classic", "CLIENT/ALTNICKNAME=tarvex_", "COLOR/MESSAGECOLOR=1", "COLOR/ACTIONCOLOR=2",
                           "COLOR/HIGHLIGHTCOLOR=3", "COLOR/NOTICECOLOR=5", "COLOR/MODECOLOR=6"});
}

// Waits until the console shows a line containing text.
bool consoleShows(ClientFixture &f, const QString &text)
{
    // qWaitFor runs the event loop between its checks, which lets the client's socket deliver the
    // line. It returns false when its default timeout passes, so callers wrap the result in
    // QVERIFY.
    return QTest::qWaitFor([&] { return !f.console().lines.filter(text).isEmpty(); });
}

} // namespace

// The tests come in two kinds. Those with a FakeIrcServer send real protocol lines over a socket
// and have to wait for the event loop before they check. Those that call a handle... method
// directly can check on the next line. Both read the outcome from what the fixture's windows,
// scripts and signal spies have recorded.
class TestServerEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so no window, nick or
    // recorded call carries over from one row to the next.
    void init()
    {
        m_fixture = std::make_unique<ClientInFolder>(Settings());
    }
    // This also runs after a failed check has left the test early. Without the reset, init would
    // build the next client while the old one still lived, because make_unique finishes before the
    // assignment destroys the former object.
    void cleanup() { m_fixture.reset(); }

    // While registering: the alternative nick, then the first nick with digits, then the user
    // is asked; the nick the server welcomes us by is the own nick from then on.
    void nickInUseWhileRegisteringTriesAFewNicksThenAsks()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server, false));
        // The star fills the place of the client's nick, which the server does not know before
        // registration. The same line is sent for every refusal although the nick tried changes,
        // so the client has to go by its own record of what it tried.
        const QByteArray inUse(":irc.test 433 * x :Nickname already in use");
        server.sendLine(inUse);
        QVERIFY(!server.waitFor(QRegularExpression("^NICK :tarvex_$")).isEmpty());
        // With tarvex_ sent out as the nick, the first nick has moved into the place of the
        // alternative.
        QCOMPARE(f.client->altNickName(), "tarvex");
        // Refusals two and three: both are answered with the first nick and three digits, for
        // instance tarvex042. No further nick is tried after these.
        for (int i = 0; i < 2; ++i) {
            server.sendLine(inUse);
            QVERIFY(!server.waitFor(QRegularExpression("^NICK :tarvex[0-9]{3}$")).isEmpty());
        }
        // Not registered, the client holds every line of its own (the markers of sentBy too); it
        // answers a ping at once, after what it sent for the errors.
        const qsizetype from = server.lines().size();
        for (int i = 0; i < 50; ++i)
            server.sendLine(inUse);
        // One refusal, then two, then fifty make 53 error lines: the client goes on reporting
        // refusals after it has stopped trying nicks.
        QVERIFY(QTest::qWaitFor([&] { return f.console().lines.filter("ERROR 433: ").size() == 53; }));
        server.sendLine("PING :after-the-errors");
        QVERIFY(!server.waitFor(QRegularExpression("^PONG :after-the-errors$")).isEmpty());
        const QStringList after = server.lines().mid(from);
        QVERIFY2(after.filter("NICK").isEmpty(), qPrintable(after.join('|')));
        // The request to choose a nick appears once, however many refusals follow it.
        QCOMPARE(f.console().lines.filter("choose one with /nick").size(), 1);
        QCOMPARE(f.client->irc()->nickName(), "tarvex");   // the session's own property is left alone
        const QStringList errors = f.console().lines.filter("ERROR 433: ");
        // The styles list runs parallel to lines, so the index of the first error line finds its
        // style. Colour 4 is not among the numbers in Settings, which tells an error from every
        // category configured there.
        QCOMPARE(f.console().styles.at(f.console().lines.indexOf(errors.first())).colour, PaletteColour(4));

        // The user's own choice has to go out although the session is still unregistered and the
        // automatic attempts are used up.
        f.client->ProcessUserCommands(&f.console(), "/nick chosen", QString());
        QVERIFY(!server.waitFor(QRegularExpression("^NICK :chosen$")).isEmpty());
        // One call carries two protocol lines, parted by the line break inside the text. The
        // welcome is addressed to chosen, and that is where the client takes its nick from.
        server.sendLine(":irc.test 001 chosen :Welcome\r\n:irc.test 376 chosen :End of MOTD");
        QVERIFY(QTest::qWaitFor([&] { return f.client->nickName() == "chosen"; }));
    }

    // Once registered, a nick in use answers the user's own /nick: the current nick stays.
    void nickInUseAfterRegistrationKeepsTheNick()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        server.sendLine(":irc.test 001 tarvex :Welcome");
        // The refusal must not arrive before this holds: the same 433 would otherwise count as one
        // during registration and set off the automatic nicks.
        QVERIFY(QTest::qWaitFor([&] { return f.client->irc()->isRegistered(); }));
        // sentBy returns the lines the client sent while the lambda ran. The wait for the console
        // line is inside it, so the refusal has been handled before the collection ends.
        const QStringList sent = f.sentBy(server, [&] {
            f.client->ProcessUserCommands(&f.console(), "/nick wanted", QString());
            server.sendLine(":irc.test 433 tarvex wanted :Nickname is already in use");
            QVERIFY(consoleShows(f, "The nick wanted is in use: you are still tarvex"));
        });
        // The whole list is compared, so a NICK sent on the client's own account after the refusal
        // would fail here.
        QCOMPARE(sent, QStringList({"NICK :wanted"}));
        QCOMPARE(f.client->nickName(), "tarvex");
        // The alternative has not changed places with the nick, as it does while registering.
        QCOMPARE(f.client->altNickName(), "tarvex_");
    }

    void otherErrorsOnlyWriteALine()
    {
        ClientFixture &f = *m_fixture;
        // Called directly with a code other than 433: the number and text become a console line
        // and the nick handling is not touched.
        f.client->handleServerError(401, "No such nick");
        QCOMPARE(f.console().lines, QStringList({"ERROR 401: No such nick"}));
        QCOMPARE(f.client->nickName(), "tarvex");
    }

    void connectAndMotdReachHostAndScripts()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        // The spy has to exist before the connection is made, since it records only signals
        // emitted after its construction.
        QSignalSpy connected(f.client.get(), &ClientManager::onConnect);
        QVERIFY(f.connectTo(server));
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().at(0).toString(), "127.0.0.1");
        QVERIFY(f.client->isConnected());
        const quint32 local = f.client->irc()->localAddress();
        QCOMPARE(local, quint32(0x7F000001));
        // The bot and DCC engines hold the address as a property of their own, so both are
        // compared with the session's to show that connecting passed it on.
        QCOMPARE(f.client->bot()->property("LocalAddress").toUInt(), local);
        QCOMPARE(f.client->dcc()->property("LocalAddress").toUInt(), local);
        QVERIFY(f.scripts->calls.filter("onConnectionStatusChange").isEmpty());   // not before the MOTD ends

        // Reply 376 is what reports the connection to the scripts as True; the socket being open
        // was not enough for that. The closed socket then reports False.
        server.sendLine(":irc.test 376 tarvex :End of MOTD");
        QVERIFY(QTest::qWaitFor([&] { return f.scripts->calls.contains("onConnectionStatusChange(True)"); }));
        server.closeClient();
        QVERIFY(QTest::qWaitFor([&] { return f.scripts->calls.contains("onConnectionStatusChange(False)"); }));
        QVERIFY(!f.client->isConnected());
    }

    void registrationRepliesReachTheConsole()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        server.sendLine(":irc.test 001 tarvex :Welcome to the test network tarvex");
        server.sendLine(":irc.test 375 tarvex :- irc.test Message of the day -");
        server.sendLine(":irc.test 372 tarvex :- be nice");
        server.sendLine(":irc.test 376 tarvex :End of MOTD command");
        server.sendLine(":tarvex MODE tarvex :+iw");
        // The mode line was sent last and lines are handled in order, so once it shows, the
        // replies before it have been handled too.
        QVERIFY(QTest::qWaitFor([&] { return f.console().lines.contains("tarvex MODE tarvex +iw"); }));
        const QStringList lines = f.console().lines;
        const qsizetype end = lines.indexOf("End of MOTD command");
        // indexOf gives -1 for a line that is absent, and -1 is not greater than any index, so a
        // missing end line fails here as well as one in the wrong order.
        QVERIFY2(end > lines.indexOf("- be nice"), qPrintable(lines.join(" | ")));
        QVERIFY(f.scripts->calls.contains("onConnectionStatusChange(True)"));
    }

    void endOfNamesIsNotShownAfterAJoin()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // The client's own nick joining is what opens the channel window; the names reply that
        // follows fills its nick list.
        server.sendLine(":tarvex!u@h JOIN #c");
        server.sendLine(":irc.test 353 tarvex = #c :tarvex @op");
        server.sendLine(":irc.test 366 tarvex #c :End of NAMES list");
        // The window is tested first because it does not exist until the JOIN has been handled.
        // The two keys are tarvex and op.
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#c") && f.channel("#c")->nicks.keys().size() == 2; }));
        // A second list for the channel (the answer to a /names) ends unseen too.
        server.sendLine(":irc.test 353 tarvex = #c :tarvex @op");
        server.sendLine(":irc.test 366 tarvex #c :End of NAMES list");
        // This reply does appear in the console. Sent after the second 366, it marks the moment
        // from which the absence of the end line can be checked.
        server.sendLine(":irc.test 251 tarvex :There are 2 users");
        QVERIFY(QTest::qWaitFor([&] { return f.console().lines.contains("There are 2 users"); }));
        QCOMPARE(f.console().lines.filter("End of NAMES"), QStringList());
        // The repeated list names the same two nicks and must not double them.
        QCOMPARE(f.channel("#c")->nicks.keys().size(), 2);
    }

    void channelMessage_data()
    {
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("highlighted");
        // These repeat the numbers that Settings gives to the message, action and highlight
        // colours.
        const int message = 1, action = 2, highlightColour = 3;
        QTest::newRow("plain") << "tarvex" << "hello all" << "<alice>   hello all" << message << false;
        QTest::newRow("highlight in other case") << "tarvex" << "hi TarVex!" << "<alice>   hi TarVex!"
                                                 << highlightColour << true;
        // Neither the word vex nor the own nick tarvex counts here, since both are only parts of
        // tarvexing.
        QTest::newRow("a word inside a longer word") << "vex" << "tarvexing" << "<alice>   tarvexing" << message
                                                     << false;
        // Both separators are tried: bar stands after a comma with a blank and before a plain
        // blank.
        QTest::newRow("one of several words") << "foo, bar baz" << "so bar it is" << "<alice>   so bar it is"
                                              << highlightColour << true;
        QTest::newRow("empty highlight marks nothing") << "" << "anything" << "<alice>   anything" << message
                                                       << false;
        // The nick matches without being listed, in another case and with a colon directly after
        // it.
        QTest::newRow("the own nick always counts") << "" << "ping Tarvex:" << "<alice>   ping Tarvex:"
                                                    << highlightColour << true;
        QTest::newRow("action") << "zzz" << Marker + "ACTION waves" + Marker << "*alice  waves" << action << false;
        // Nothing follows ACTION, so what remains is the prefix alone, with its one blank. The row
        // above shows a second blank, the one that stood between ACTION and waves.
        QTest::newRow("empty action") << "zzz" << Marker + "ACTION" + Marker << "*alice " << action << false;
        // With no closing code to remove, the last letter must survive: waves keeps its s.
        QTest::newRow("action without closing code") << "zzz" << Marker + "ACTION waves" << "*alice  waves" << action
                                                     << false;
        // The shortest action there is: the code and the six letters of ACTION, with no closing
        // code and no text to cut.
        QTest::newRow("seven characters") << "zzz" << Marker + "ACTION" << "*alice " << action << false;
        // The keyword is matched by case. Anything else is an ordinary message and keeps its
        // marker characters in the window.
        QTest::newRow("lower-case action is text") << "zzz" << Marker + "action waves" + Marker
                                                   << "<alice>   " + Marker + "action waves" + Marker << message
                                                   << false;
        // The event and the sound still come; only the highlight colour gives way to that of the
        // action.
        QTest::newRow("highlighted action keeps its colour") << "waves" << Marker + "ACTION waves" + Marker
                                                             << "*alice  waves" << action << true;
    }

    void channelMessage()
    {
        QFETCH(QString, highlight);
        QFETCH(QString, message);
        QFETCH(QString, line);
        QFETCH(int, colour);
        QFETCH(bool, highlighted);
        ClientFixture &f = *m_fixture;
        f.client->HighLight = highlight;
        FakeChannel *channel = f.join("#c");
        QSignalSpy highlights(f.client.get(), &ClientManager::onHighLightEvent);
        // Dropping what has been recorded so far lets the last check compare the complete list
        // with the one call this message causes.
        f.scripts->calls.clear();

        f.client->handleChannelMessage(TestEvents::channelMessage("alice", "#c", message));
        QCOMPARE(channel->out.lines, QStringList({line}));
        QCOMPARE(channel->out.styles.first().colour, PaletteColour(colour));
        QCOMPARE(highlights.size(), highlighted ? 1 : 0);
        if (highlighted) {
            QCOMPARE(highlights.first().at(0).toString(), "#c");
            QCOMPARE(f.windows.sounds, QStringList({m_fixture->folder.filePath("tarv2.wav")}));
        } else {
            QVERIFY(f.windows.sounds.isEmpty());
        }
        // Scripts get the message as it arrived, marker characters included, and not the line
        // formatted for the window.
        QCOMPARE(f.scripts->calls, QStringList({"onChannelMessage(alice|#c|" + message + ")"}));
    }

    void channelMessageWithoutWindowOnlyReachesScripts()
    {
        ClientFixture &f = *m_fixture;
        f.client->HighLight = "";
        QSignalSpy highlights(f.client.get(), &ClientManager::onHighLightEvent);
        f.client->handleChannelMessage(TestEvents::channelMessage("alice", "#nowhere", "hello"));
        QCOMPARE(highlights.size(), 0);
        QVERIFY(f.windows.sounds.isEmpty());
        QCOMPARE(f.scripts->calls, QStringList({"onChannelMessage(alice|#nowhere|hello)"}));
    }

    // The words and the nick are read once until they change: a change counts from the next line.
    void highlightFollowsTheWordsAndTheNick()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *channel = f.join("#c");
        QSignalSpy highlights(f.client.get(), &ClientManager::onHighLightEvent);
        // Comparing the number of signals before and after makes the answer hold for this one
        // message only, whatever was highlighted earlier in the test.
        auto highlighted = [&](const QString &text) {
            const qsizetype before = highlights.size();
            f.client->handleChannelMessage(TestEvents::channelMessage("alice", "#c", text));
            return highlights.size() > before;
        };
        f.client->HighLight = "deploy";
        QVERIFY(highlighted("deploy now"));
        QVERIFY(!highlighted("release now"));
        f.client->setProperty("HighLight", "release");   // as a script or Setup's Apply sets it
        QVERIFY(highlighted("release now"));
        QVERIFY(!highlighted("deploy now"));
        QVERIFY(highlighted("ping tarvex"));
        f.client->setNickName("newnick");
        QVERIFY(highlighted("ping NewNick"));
        QVERIFY(!highlighted("ping tarvex"));
        // One line for each of the seven calls of highlighted: a message that is not highlighted
        // is still shown, and changing the words or the nick writes nothing here.
        QCOMPARE(channel->out.lines.size(), 7);
    }

    // A channel's lines go to the window registered for it now: the one found for the lines
    // before is not kept once the windows change.
    void channelLinesFollowTheWindowOpenNow()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *first = f.join("#c");
        f.client->handleChannelMessage(TestEvents::channelMessage("alice", "#c", "one"));
        // The window was joined as #c and is removed as #C, so the registry ignores case in names.
        QVERIFY(f.client->chanWins()->remove("#C"));
        // Keeping the window alive until the test ends leaves its lines readable below, and the
        // second window cannot be given the same address, which would make the comparison of the
        // pointers meaningless.
        const std::unique_ptr<FakeChannel> removed(first);   // the registry no longer owns it
        // No window is open for this line, so it appears in neither of the two lists compared at
        // the end.
        f.client->handleChannelMessage(TestEvents::channelMessage("alice", "#c", "two"));
        FakeChannel *second = f.join("#c");
        QVERIFY(second && second != first);
        f.client->handleChannelMessage(TestEvents::channelMessage("alice", "#c", "three"));
        QCOMPARE(first->out.lines.filter("alice"), QStringList({"<alice>   one"}));
        QCOMPARE(second->out.lines.filter("alice"), QStringList({"<alice>   three"}));
    }

    // Completion offers each channel's recent speakers first, newest first, whatever the case
    // its name is written in and however the channels' lines interleave.
    void recentSpeakersAreKeptPerChannel()
    {
        ClientFixture &f = *m_fixture;
        f.join("#a");
        f.join("#b");
        f.client->handleNamesList("#a", "alice bob carol dave");
        f.client->handleNamesList("#b", "alice bob carol dave");
        // In #a the order is dave, alice, carol, dave, which gives dave, carol, alice: speaking
        // again moves a nick to the front without listing it twice. In #b, bob and then dave give
        // dave, bob. The line to #A counts for #a.
        const QList<std::pair<const char *, const char *>> lines = {
            {"#a", "dave"}, {"#a", "alice"}, {"#b", "bob"}, {"#A", "carol"}, {"#b", "dave"}, {"#a", "dave"}};
        for (const auto &[channel, nick] : lines)
            f.client->handleChannelMessage(TestEvents::channelMessage(nick, channel, "hi"));
        // Only the speakers are compared; the nicks that have not spoken come after them and are
        // cut off by mid.
        QCOMPARE(f.client->completionCandidates("#a").nicks.mid(0, 3), QStringList({"dave", "carol", "alice"}));
        QCOMPARE(f.client->completionCandidates("#B").nicks.mid(0, 2), QStringList({"dave", "bob"}));
    }

    void privateMessageInOtherCaseReachesTheOpenWindow()
    {
        ClientFixture &f = *m_fixture;
        QSignalSpy opened(f.client.get(), &ClientManager::onNewMessageWindow);
        f.client->handlePrivateMessage(TestEvents::privateMessage("Bob", "one"));
        f.client->handlePrivateMessage(TestEvents::privateMessage("BOB", "two"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), "Bob");
        QCOMPARE(f.client->messWins()->size(), 1);
        FakeMessage *window = f.message("bob");
        QVERIFY(window);
        // The window keeps the name in the case of the first message, while each line below shows
        // the sender as that message wrote it.
        QCOMPARE(window->caption(), "Bob");
        QCOMPARE(window->tag(), "Bob");
        QVERIFY(window->shown);
        QCOMPARE(window->out.lines, QStringList({"<Bob>   one", "<BOB>   two"}));
        QCOMPARE(window->out.styles.first().colour, PaletteColour(1));
    }

    void consoleLines()
    {
        ClientFixture &f = *m_fixture;
        f.client->handleServerMessage("Welcome to the test network");
        f.client->handleNotice("NickServ", "This nick is registered");
        f.client->handleInvite(TestEvents::invitedBy("alice", "#party"));
        QCOMPARE(f.console().lines, QStringList({"Welcome to the test network", "[NickServ] This nick is registered",
                                                 "*** alice invited you to #party!"}));
        QCOMPARE(f.console().styles.at(0).colour, PaletteColour(1));
        QCOMPARE(f.console().styles.at(1).colour, PaletteColour(5));
        // An invitation has no colour key in Settings and is written in the notice colour.
        QCOMPARE(f.console().styles.at(2).colour, PaletteColour(5));
        QVERIFY(f.client->chanWins()->isEmpty());   // an invitation joins nothing
    }

    void topicChangeSetsCaptionAndLine()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *channel = f.join("#c");
        f.client->handleTopicChanged(TestEvents::topicChanged("new topic", "#C", "alice"));
        // The window opened as #c is found by #C, and the caption takes the name as the topic
        // change wrote it.
        QCOMPARE(channel->caption(), "[#C] new topic");
        QCOMPARE(channel->out.lines, QStringList({"*** alice set topic to new topic"}));
        QCOMPARE(channel->out.styles.first().colour, PaletteColour(6));
        f.client->handleTopicChanged(TestEvents::topicChanged("elsewhere", "#none", "alice"));   // no window: ignored
        QCOMPARE(f.client->chanWins()->size(), 1);
    }

    void notifyAnswerReachesHostAndScripts()
    {
        ClientFixture &f = *m_fixture;
        QSignalSpy notify(f.client.get(), &ClientManager::onUpdateNotifyWindow);
        // The double blank and the one at the end are deliberate input: host and scripts both get
        // the answer unsplit and untrimmed.
        f.client->handleNotifyReply("alice  bob ");
        QCOMPARE(notify.size(), 1);
        QCOMPARE(notify.first().at(0).toString(), "alice  bob ");
        QCOMPARE(f.scripts->calls, QStringList({"onNotifyList(alice  bob )"}));
    }

private:
    std::unique_ptr<ClientInFolder> m_fixture;
};

// Runs the tests under a QCoreApplication. No display is needed, yet there is an event loop for
// the sockets and the waits.
QTEST_GUILESS_MAIN(TestServerEvents)
#include "tst_server_events.moc"
