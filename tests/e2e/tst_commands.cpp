// Typed commands of the whole client against a real ngircd, with peers played by the test: what
// the server and the other users see, and what the client's windows show.
#include "E2eFixture.h"
#include "tests/support/RequireServer.h"

#include "core/WindowRegistry.h"
#include "text/IniFile.h"
#include "windows/ChannelListWindow.h"
#include "windows/ChannelWindow.h"
#include "windows/InputLine.h"
#include "windows/KeyedTabBar.h"
#include "windows/NickList.h"
#include "windows/QueryWindow.h"
#include "windows/RichTextView.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

using Fx = E2eFixture;
// Frames a CTCP message at both ends; it has no special meaning in a pattern, so it is joined in
// unescaped.
const QString Ctcp(QChar(1));
// Has to match the default nick in E2eFixture::Settings, which these tests leave as it is.
const QString Me = QStringLiteral("tester");

QRegularExpression Pattern(const QString &text)
{
    return QRegularExpression(text);
}

} // namespace

// Each test builds its own fixture, with a server and program folder of its own, so nicks and
// settings do not carry over. Within a test the steps build on each other. A peer's waitFor()
// checks what went over the wire, and waitForText() or qWaitFor() what the client made of it.
class TestCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_SERVER(NgircdServer);
    }

    // /me, /op, /voice, /kick, /ban, /unban, /invite and /part in a channel window, as the
    // peers see them.
    void channelCommands()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("peer"));
        auto other = fixture.peer(QStringLiteral("other"));
        QVERIFY(peer && other);
        // The user joins before the peer and so creates the channel, which makes them its
        // operator; the mode, kick and ban commands below need that.
        ChannelWindow *window = fixture.joinFromConsole(QStringLiteral("#cmd"));
        QVERIFY(window);
        peer->send("JOIN #cmd");
        // The later commands name the peer, so the client has to know of it first.
        QVERIFY(QTest::qWaitFor([&] { return window->nicklist()->has(QStringLiteral("peer")); }, 5000));
        InputLine *input = window->sendrtb();

        // Upper case on purpose: command names are taken in either case.
        Fx::type(input, QStringLiteral("/ME waves at everyone"));
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, "PRIVMSG #cmd :" + Ctcp + "ACTION waves at everyone" + Ctcp + "$")).isEmpty());
        QVERIFY(Fx::waitForText(window->chanrtb(), QStringLiteral("*tester  waves at everyone")));

        Fx::type(input, QStringLiteral("/op peer"));
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, QStringLiteral("MODE #cmd \\+o peer$"))).isEmpty());
        // The peer may see the mode before the client has handled its own copy, so the nick list
        // gets a wait of its own.
        QVERIFY(QTest::qWaitFor([&] { return window->nicklist()->text(QStringLiteral("peer")) == QStringLiteral("@peer"); }));
        // The nick is given with its @ as the list shows it, and has to reach the server without
        // it.
        Fx::type(input, QStringLiteral("/deop @peer"));
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, QStringLiteral("MODE #cmd -o peer$"))).isEmpty());
        Fx::type(input, QStringLiteral("/voice peer"));
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, QStringLiteral("MODE #cmd \\+v peer$"))).isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return window->nicklist()->text(QStringLiteral("peer")) == QStringLiteral("+peer"); }));

        Fx::type(input, QStringLiteral("/names"));
        QVERIFY(Fx::waitForText(window->chanrtb(), QStringLiteral("*** Names on #cmd: ")));
        // The + comes from the voice given above, as the operator status was taken away again.
        QVERIFY(window->chanrtb()->allText().contains(QStringLiteral("+peer")));
        other->send("JOIN #elsewhere");
        // Makes sure that the channel exists before the client asks for its names; `other` created
        // it and so is listed as @other.
        QVERIFY(!other->waitFor(Pattern(QStringLiteral(" 366 other #elsewhere "))).isEmpty());
        Fx::type(fixture.consoleInput(), QStringLiteral("/names #elsewhere"));   // no window: the console
        QVERIFY(Fx::waitForText(fixture.consoleText(), QStringLiteral("*** Names on #elsewhere: @other")));

        // No channel is typed: the command takes it from the window, here #cmd.
        Fx::type(input, QStringLiteral("/invite other"));
        QVERIFY(!other->waitFor(Fx::fromNick(Me, QStringLiteral("INVITE other :?#cmd$"))).isEmpty());

        // The session saw the peer's host when it joined: the ban is by host.
        Fx::type(input, QStringLiteral("/ban peer"));
        const QString ban = peer->waitFor(Fx::fromNick(Me, QStringLiteral("MODE #cmd \\+b \\*!\\*@\\S+$")));
        QVERIFY(!ban.isEmpty());
        // The mask is whatever follows the last space: "... MODE #cmd +b *!*@localhost" gives
        // "*!*@localhost".
        const QString mask = ban.section(QLatin1Char(' '), -1);
        Fx::type(input, QStringLiteral("/unban ") + mask);
        // The mask holds asterisks, which would act as repeat signs in the pattern if left
        // unescaped.
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, "MODE #cmd -b " + QRegularExpression::escape(mask) + "$")).isEmpty());

        Fx::type(input, QStringLiteral("/kick peer mind your manners"));
        // The words after the nick have to arrive as one reason, so the pattern runs to the end of
        // the line.
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, QStringLiteral("KICK #cmd peer :mind your manners$"))).isEmpty());
        QVERIFY(Fx::waitForText(window->chanrtb(), QStringLiteral("*** peer was kicked by tester (mind your manners)")));
        // Checked without a wait, so the nick has to be off the list by the time the kick line can
        // be read.
        QVERIFY(!window->nicklist()->has(QStringLiteral("peer")));

        // Usage lines for what is missing; nothing is sent.
        Fx::type(input, QStringLiteral("/kick"));
        QVERIFY(Fx::waitForText(window->chanrtb(), QStringLiteral("Usage: /kick [#channel] <nick> [reason]")));

        // The first peer has been kicked, and only a member of the channel sees the part, so
        // `other` joins as the witness.
        other->send("JOIN #cmd");
        QVERIFY(QTest::qWaitFor([&] { return window->nicklist()->has(QStringLiteral("other")); }, 5000));
        // The first word is no channel name, so the whole text is the reason and the window
        // supplies the channel.
        Fx::type(input, QStringLiteral("/part see you later"));
        QVERIFY(!other->waitFor(Fx::fromNick(Me, QStringLiteral("PART #cmd :see you later$"))).isEmpty());
        // The window closes on the server's answer to the part, hence the wait; its tab has to be
        // gone with it.
        QVERIFY(QTest::qWaitFor([&] { return fixture.channel(QStringLiteral("#cmd")) == nullptr; }));
        QCOMPARE(fixture.frame().tabs()->indexOfKey(QStringLiteral("#cmd")), -1);
    }

    // /query, /notice, /ctcp, /ping with its round trip, /quote.
    void conversationCommands()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("peer"));
        QVERIFY(peer);
        InputLine *console = fixture.consoleInput();

        Fx::type(console, QStringLiteral("/query peer hello there"));
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, QStringLiteral("PRIVMSG peer :hello there$"))).isEmpty());
        // Looked up without a wait, as the window has to be open by the time the message has
        // reached the peer.
        QueryWindow *query = fixture.message(QStringLiteral("peer"));
        QVERIFY(query);
        QVERIFY(Fx::waitForText(query->outputView(), QStringLiteral("[[tester]]   hello there")));
        QVERIFY(fixture.frame().tabs()->indexOfKey(QStringLiteral("peer")) >= 0);

        Fx::type(console, QStringLiteral("/Notice peer a small note"));
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, QStringLiteral("NOTICE peer :a small note$"))).isEmpty());
        Fx::type(console, QStringLiteral("/ctcp peer VERSION"));
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, "PRIVMSG peer :" + Ctcp + "VERSION" + Ctcp + "$")).isEmpty());

        Fx::type(console, QStringLiteral("/ping peer"));
        const QString ping = peer->waitFor(Fx::fromNick(Me, "PRIVMSG peer :" + Ctcp + "PING \\d+" + Ctcp + "$"));
        QVERIFY(!ping.isEmpty());
        // From "... PRIVMSG peer :", the CTCP mark, "PING 123" and a second mark, section() keeps
        // what follows " :". mid(6) drops the first mark, the word PING and the space, and
        // chopped(1) the closing mark, which leaves "123".
        const QString stamp = ping.section(QStringLiteral(" :"), 1).mid(6).chopped(1);
        // A round trip that takes measurable time.
        QTest::qWait(30);
        // A CTCP answer goes back as a notice with the stamp unchanged, which lets the client tell
        // how long the round trip took.
        peer->send(("NOTICE tester :" + Ctcp + "PING " + stamp + Ctcp).toUtf8());
        QVERIFY(QTest::qWaitFor([&] {
            return Pattern(QStringLiteral("\\[PING\\] reply from peer: \\d+ ms")).match(fixture.consoleText()->allText()).hasMatch();
        }, 5000));

        // The text after /quote goes to the server as it stands, so it has to be a complete IRC
        // line.
        Fx::type(console, QStringLiteral("/quote PRIVMSG peer :typed raw"));
        QVERIFY(!peer->waitFor(Fx::fromNick(Me, QStringLiteral("PRIVMSG peer :typed raw$"))).isEmpty());

        Fx::type(query->inputLine(), QStringLiteral("/close"));
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("peer")) == nullptr; }));
    }

    // /list fills the channel list window; the filter box narrows it; a double click joins.
    void channelListWindow()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("peer"));
        auto other = fixture.peer(QStringLiteral("other"));
        QVERIFY(peer && other);
        // Two members here against one in #listsmall, so that sorting by members has a definite
        // result.
        peer->send("JOIN #listbig");
        other->send("JOIN #listbig");
        peer->send("JOIN #listsmall");
        peer->send("TOPIC #listsmall :cats and dogs");
        // Both peers wait for the server's answers first, so that the channels and the topic are
        // in place when /list asks.
        QVERIFY(!peer->waitFor(Pattern(QStringLiteral("TOPIC #listsmall :cats and dogs"))).isEmpty());
        QVERIFY(!other->waitFor(Pattern(QStringLiteral(" 366 other #listbig "))).isEmpty());

        Fx::type(fixture.consoleInput(), QStringLiteral("/list"));
        ChannelListWindow *list = nullptr;
        // The window is looked up on each round and the rows come in one by one, so the wait is
        // for both channels and not just for the window.
        QVERIFY(QTest::qWaitFor([&] {
            list = fixture.frame().channelListWindow();
            return list && list->shownChannels().contains(QStringLiteral("#listsmall"))
                   && list->shownChannels().contains(QStringLiteral("#listbig"));
        }, 5000));
        list->filterBox()->setText(QStringLiteral("#list"));   // the server's own channels aside
        QVERIFY(list->isVisible());
        QTreeWidget *rows = list->channels();
        rows->sortByColumn(1, Qt::DescendingOrder);   // by members
        QCOMPARE(list->shownChannels(), QStringList({"#listbig", "#listsmall"}));
        // The two sorts give opposite orders (2 members before 1, then "s" before "b"), so a sort
        // that did nothing would fail one of them.
        rows->sortByColumn(0, Qt::DescendingOrder);   // by name
        QCOMPARE(list->shownChannels(), QStringList({"#listsmall", "#listbig"}));
        // Neither channel name contains this word, and the topic has it in lower case, so the
        // filter has to search topics and disregard case.
        list->filterBox()->setText(QStringLiteral("DOGS"));   // a word of the topic
        QCOMPARE(list->shownChannels(), QStringList({"#listsmall"}));

        QTreeWidgetItem *row = rows->findItems(QStringLiteral("#listsmall"), Qt::MatchExactly).value(0);
        QVERIFY(row);
        // The signal is emitted directly, which spares the test from finding the row's place on
        // the screen.
        Q_EMIT rows->itemDoubleClicked(row, 0);
        QVERIFY(QTest::qWaitFor([&] { return fixture.channel(QStringLiteral("#listsmall")) != nullptr; }, 5000));

        // "/list word" starts with the word in the filter box.
        Fx::type(fixture.consoleInput(), QStringLiteral("/list big"));
        // The filter text is there as soon as the command is typed, while the rows have to wait
        // for the server's new answer. Only #listbig contains "big" in its name or topic.
        QCOMPARE(list->filterBox()->text(), QStringLiteral("big"));
        QVERIFY(QTest::qWaitFor([&] { return list->shownChannels() == QStringList{"#listbig"}; }, 5000));
    }

    // Ignored senders' messages, notices and CTCPs are dropped; the list is kept in tarvex2.ini.
    void ignoreDropsASender()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto pest = fixture.peer(QStringLiteral("pest"));
        auto friendly = fixture.peer(QStringLiteral("friendly"));
        QVERIFY(pest && friendly);
        Fx::type(fixture.consoleInput(), QStringLiteral("/ignore pest"));
        QVERIFY(Fx::waitForText(fixture.consoleText(), QStringLiteral("Ignoring pest!*@*")));
        // Read while the client is still running, so the mask has to be saved by the command and
        // not at exit.
        QCOMPARE(IniFile(QDir(fixture.home()).filePath(QStringLiteral("tarvex2.ini"))).read("IGNORE", "Mask1"),
                 QStringLiteral("pest!*@*"));

        pest->send("PRIVMSG tester :buy my stuff");
        pest->send("NOTICE tester :really, buy it");
        pest->send(("PRIVMSG tester :" + Ctcp + "VERSION" + Ctcp).toUtf8());
        // One can't wait for something not to happen, so the checks for silence run once this
        // later message is on show.
        friendly->send("PRIVMSG tester :hi, just me");   // after the pest's lines
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("friendly")) != nullptr; }, 5000));
        QVERIFY(Fx::waitForText(fixture.message(QStringLiteral("friendly"))->outputView(), QStringLiteral("hi, just me")));
        QCOMPARE(fixture.message(QStringLiteral("pest")), nullptr);
        QVERIFY(!fixture.consoleText()->allText().contains(QStringLiteral("really, buy it")));
        // An answer to the VERSION request would have reached the pest as a notice addressed to
        // it.
        QVERIFY(!pest->received().join('\n').contains(QStringLiteral("NOTICE pest")));   // no VERSION answer

        Fx::type(fixture.consoleInput(), QStringLiteral("/unignore pest"));
        // The same kind of message now opens a window, which shows that the ignore list had caused
        // the silence.
        pest->send("PRIVMSG tester :sorry");
        QVERIFY(QTest::qWaitFor([&] { return fixture.message(QStringLiteral("pest")) != nullptr; }, 5000));
    }

    // "/quit reason" ends the session as File > Disconnect does, with the reason.
    void quitWithAReason()
    {
        E2eFixture fixture;
        QVERIFY(fixture.startAndConnect());
        auto peer = fixture.peer(QStringLiteral("peer"));
        QVERIFY(peer);
        QVERIFY(fixture.joinFromConsole(QStringLiteral("#bye")));
        peer->send("JOIN #bye");
        // A quit is shown only to users who share a channel with the one leaving, so the peer has
        // to be in #bye before it is typed.
        QVERIFY(!peer->waitFor(Pattern(QStringLiteral(" 366 peer #bye "))).isEmpty());
        Fx::type(fixture.consoleInput(), QStringLiteral("/QUIT off to bed"));
        // The quit alone: the channel's members see the reason.
        const QString quit = peer->waitFor(Fx::fromNick(Me, QStringLiteral("QUIT")));
        // Looks for the reason anywhere in the line, as a server may add text of its own around
        // it; a failure prints the line received.
        QVERIFY2(quit.contains(QStringLiteral("off to bed")), qPrintable(quit));
        // The peers dial the server directly, so the relay's record holds the client's lines
        // alone, and a PART in it could only be the client's.
        QVERIFY(!fixture.relay().fromClients().contains("PART"));
        QVERIFY(!fixture.client().isConnected());
        QCOMPARE(fixture.frame().statusPanel(QStringLiteral("connected_status")).trimmed(), QStringLiteral("Disconnected"));
        QVERIFY(fixture.client().chanWins()->find(QStringLiteral("#bye")));   // kept until the user closes it
    }
};

// The fixture shows real widgets in this process, so a full application object is needed here.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
