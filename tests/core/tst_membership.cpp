// Nick lists of channel windows: names replies, joins, parts, quits, kicks, nick changes, modes.

#include "FakeWindows.h"
#include "TestEvents.h"

#include "core/WindowRegistry.h"
#include "text/Palette.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each colour has a number of its own, so a line painted in the wrong one fails its test: 2 for
// joins, 3 for parts and quits, 4 for kicks, 6 for modes, 5 for the user's own nick change.
QStringList Settings()
{
    return ClientSettings({"DISPLAY/THEME=classic", "CLIENT/ALTNICKNAME=tarvex_", "COLOR/JOINCOLOR=2", "COLOR/PARTCOLOR=3", "COLOR/KICKCOLOR=4",
                           "COLOR/MODECOLOR=6", "COLOR/NOTICECOLOR=5"});
}

} // namespace

// Tests drive the client in two ways. Most call its handlers directly with made-up events, which
// needs no connection; the others connect to a FakeIrcServer and send raw lines when parsing,
// timing or the lines sent back matter. Names are often given in another case than the one stored,
// because nicks and channels must match regardless of case.
class TestMembership : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and before every data row, so no row sees the
    // windows, nicks or script calls of an earlier one.
    void init()
    {
        m_fixture = std::make_unique<ClientInFolder>(Settings());
    }
    // Also runs after a failed test, so the old client is gone before the next init() builds
    // another.
    void cleanup() { m_fixture.reset(); }

    // Steps: "names|nicks", "join|nick", "part|nick", "quit|nick", "kick|nick", "nick|old|new",
    // "mode|modes|params", all on the channel #c.
    void nickList_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("texts");   // the list's texts, first row first
        // Each name goes in at the top, so a reply comes out reversed: "@op +voice plain" ends
        // with plain in the first row.
        QTest::newRow("names with prefixes") << QStringList{"names|@op +voice plain"}
                                             << QStringList{"plain", "+voice", "@op"};
        // The second reply matches members regardless of case: @OP and Alice are known already and
        // keep their first spelling, so bob is the one new row.
        QTest::newRow("repeated names reply in other case")
            << QStringList{"names|@op alice", "names|@OP Alice bob"} << QStringList{"bob", "alice", "@op"};
        // Splitting "a  b " at single blanks also yields empty pieces; they must not become rows.
        QTest::newRow("blanks between names") << QStringList{"names|a  b "} << QStringList{"b", "a"};
        QTest::newRow("other user joins first, once") << QStringList{"names|x", "join|alice", "join|ALICE"}
                                                      << QStringList{"alice", "x"};
        // The list holds x and the event says X, so removal has to ignore case too.
        QTest::newRow("part removes") << QStringList{"names|x y", "part|X"} << QStringList{"y"};
        // A member keeps every status: taking one leaves the others.
        QTest::newRow("op then deop of a voiced member")
            << QStringList{"names|+v", "mode|+o|v", "mode|-o|v"} << QStringList{"+v"};
        // The prefixes show in order of rank and not in the order they were given: @ stays in
        // front of the later +.
        QTest::newRow("voice keeps the op prefix") << QStringList{"names|@o", "mode|+v|o"} << QStringList{"@+o"};
        QTest::newRow("multi-prefix names keep both") << QStringList{"names|@+x", "mode|-o|x"} << QStringList{"+x"};
        // Each of the two letters takes one x: o uses the first, v the second. After -o the voice
        // must still be there.
        QTest::newRow("+ov then -o keeps the voice") << QStringList{"names|x", "mode|+ov|x x", "mode|-o|x"} << QStringList{"+x"};
        // Taking a status the member does not have must leave the others alone.
        QTest::newRow("devoice of an operator keeps the op prefix") << QStringList{"names|@o", "mode|-v|o"}
                                                                    << QStringList{"@o"};
        // Only the letters that take a parameter consume one.
        QTest::newRow("letters without a parameter in between") << QStringList{"names|a b", "mode|+tov|a b"}
                                                                << QStringList{"+b", "@a"};
        // "m" takes no parameter, so the first v gets a and the second gets b. If m used one up, a
        // would stay without its prefix.
        QTest::newRow("moderated, then two voices") << QStringList{"names|a b", "mode|+mvv|a b"}
                                                    << QStringList{"+b", "+a"};
        // k takes "key", l takes "5", which leaves a for the o. Skipping either would hand the
        // rank to a wrong name and leave a plain.
        QTest::newRow("key and limit take theirs") << QStringList{"names|a b", "mode|+klo|key 5 a"}
                                                   << QStringList{"b", "@a"};
        // A sign holds for the letters after it, while the parameters run on across signs: +o goes
        // to a, -v to b.
        QTest::newRow("both signs in one change") << QStringList{"names|+b a", "mode|+o-v|a b"}
                                                  << QStringList{"@a", "b"};
        // The two o letters use up a and b; the v finds no parameter left and must be dropped
        // without reading past the end.
        QTest::newRow("more rank letters than parameters") << QStringList{"names|a b", "mode|+oov|a b"}
                                                           << QStringList{"@b", "@a"};
        // b takes the mask and k the key, while n and t take nothing. None of these parameters is
        // a nick, so the list stays as it is.
        QTest::newRow("modes without a nick change nothing")
            << QStringList{"names|a", "mode|+bntk|*!*@host key"} << QStringList{"a"};
        // A mode never adds a member: ghost must not turn up as "@ghost".
        QTest::newRow("mode for a missing nick") << QStringList{"names|a", "mode|+o|ghost"} << QStringList{"a"};
        // The list is plain, @op before the change. The renamed member moves to the top and takes
        // its prefix along.
        QTest::newRow("nick change of an op keeps @ and goes first")
            << QStringList{"names|@op plain", "nick|op|newop"} << QStringList{"@newop", "plain"};
        QTest::newRow("nick change of a voiced member") << QStringList{"names|+vv x", "nick|VV|ww"}
                                                        << QStringList{"+ww", "x"};
        QTest::newRow("nick change of a plain member") << QStringList{"names|p x", "nick|p|q"}
                                                       << QStringList{"q", "x"};
        QTest::newRow("kick removes") << QStringList{"names|a b", "kick|a"} << QStringList{"b"};
        QTest::newRow("quit removes") << QStringList{"names|a b", "quit|b"} << QStringList{"a"};
    }

    void nickList()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, texts);
        ClientFixture &f = *m_fixture;
        ClientManager &c = *f.client;
        // The window has to exist before the first step, since events for a channel without one
        // are ignored.
        FakeChannel *channel = f.join("#c");
        for (const QString &step : steps) {
            // No step has a "|" inside a value. p[2] is there for "nick" and "mode" only, and only
            // their branches read it.
            const QStringList p = step.split('|');
            if (p[0] == "names")
                c.handleNamesList("#c", p[1]);
            else if (p[0] == "join")
                c.handleJoin(TestEvents::joined(p[1], "#c"));
            else if (p[0] == "part")
                c.handlePart(TestEvents::parted(p[1], "#c"));
            else if (p[0] == "quit")
                c.handleQuit(TestEvents::quit(p[1]));
            else if (p[0] == "kick")
                c.handleKick(TestEvents::kicked(p[1], "#c", "op", "bye"));
            else if (p[0] == "nick")
                c.handleNickChanged(TestEvents::renamed(p[1], p[2]));
            else if (p[0] == "mode")
                c.handleChannelMode(TestEvents::modeChanged("op", "#c", p[1], p[2]));
        }
        // Compared once, after the last step, with prefixes and row order included.
        QCOMPARE(channel->nicks.texts(), texts);
    }

    void namesKeysAreBareNicks()
    {
        // The key is the nick without its prefixes, so a member can still be found after a mode
        // has changed the text of its row.
        FakeChannel *channel = m_fixture->join("#c");
        m_fixture->client->handleNamesList("#c", "@op +voice plain");
        QCOMPARE(channel->nicks.keys(), QStringList({"plain", "voice", "op"}));
    }

    void ownJoinOpensTheWindowAndAsksForNames()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // The spy must listen before the join is handled, or the signal would be missed.
        QSignalSpy opened(f.client.get(), &ClientManager::onNewChannelWindow);
        // The event says TARVEX while the client's nick is tarvex: the user's own join is
        // recognised regardless of case. sentBy() gives back the lines that reached the server
        // while the lambda ran.
        const QStringList sent = f.sentBy(server, [&] { f.client->handleJoin(TestEvents::joined("TARVEX", "#Room")); });
        QCOMPARE(sent, QStringList({"NAMES #Room"}));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), "#Room");
        // The window is found under another spelling, while its caption and tag keep the one from
        // the join.
        FakeChannel *channel = f.channel("#room");
        QVERIFY(channel);
        QCOMPARE(channel->caption(), "[#Room]");
        QCOMPARE(channel->tag(), "#Room");
        QVERIFY(channel->shown);
        QVERIFY(channel->out.lines.isEmpty());   // no line for the user's own join
        // The script gets channel and nick as the event spelled them.
        QCOMPARE(f.scripts->calls, QStringList({"onChannelJoin(#Room|TARVEX)"}));
    }

    void membershipLines()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *channel = f.join("#c");
        // Dropped so that the comparison further down sees just the calls made by the events
        // below.
        f.scripts->calls.clear();
        f.client->handleJoin(TestEvents::joined("alice", "#c"));
        f.client->handlePart(TestEvents::parted("alice", "#c"));
        // bob was never in the list; the kick line is shown all the same. The script calls
        // compared below hold no entry for it.
        f.client->handleKick(TestEvents::kicked("bob", "#c", "op", "bye"));
        QCOMPARE(channel->out.lines, QStringList({"*** alice just joined this channel!", "*** alice just left this channel!",
                                                  "*** bob was kicked by op (bye)"}));
        QCOMPARE(channel->out.styles.at(0).colour, PaletteColour(2));
        QCOMPARE(channel->out.styles.at(1).colour, PaletteColour(3));
        QCOMPARE(channel->out.styles.at(2).colour, PaletteColour(4));
        QCOMPARE(f.scripts->calls, QStringList({"onChannelJoin(#c|alice)", "onChannelPart(#c|alice)"}));

        // alice has left by now, yet the change is still reported, and in two places: the console
        // and the channel, both in the mode colour.
        f.client->handleChannelMode(TestEvents::modeChanged("op", "#c", "+o", "alice"));
        QCOMPARE(f.console().last(), "*** op set +o alice on #c");
        QCOMPARE(f.console().styles.last().colour, PaletteColour(6));
        QCOMPARE(channel->out.last(), "*** op set +o alice on #c");
        QCOMPARE(channel->out.styles.last().colour, PaletteColour(6));

        // A part with a reason puts it in brackets; alice's part above had none and so no
        // brackets.
        f.client->handlePart(TestEvents::parted("carol", "#c", "off to bed"));
        QCOMPARE(channel->out.last(), "*** carol just left this channel! (off to bed)");
    }

    // Nick changes show in the channels the nick is in, not in the others.
    void nickChangeShownWhereTheNickIs()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *with = f.join("#with");
        FakeChannel *without = f.join("#without");
        // Puts alice into one of the two lists. Membership, not just an open window, decides where
        // the line goes.
        f.client->handleNamesList("#with", "alice");
        f.client->handleNickChanged(TestEvents::renamed("alice", "alicia"));
        QCOMPARE(with->out.lines, QStringList({"*** alice is now known as alicia!"}));
        QVERIFY(without->out.lines.isEmpty());
    }

    // The ranks a server announces (005 PREFIX and CHANMODES) decide prefixes and parameters.
    void serverRanksFromItsFeatures()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // PREFIX pairs letters and signs by position: q with ~, a with &, o with @, h with %, v
        // with +. The four CHANMODES groups are list modes, modes that always take a parameter,
        // modes that take one only when set, and modes without any.
        server.sendLine(":srv 005 tarvex PREFIX=(qaohv)~&@%+ CHANMODES=beI,kf,lj,imnpst :are supported");
        server.sendLine(":tarvex!tv@localhost JOIN :#c");
        // The lines travel through a socket, so the event loop must run before the window can
        // exist. The 005 line went first and is therefore read before the join.
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#c") != nullptr; }));
        FakeChannel *channel = f.channel("#c");
        f.client->handleNamesList("#c", "~own &adm @op %half +v plain");
        // The signs the server announced are stripped as well, not just @ and +.
        QCOMPARE(channel->nicks.keys(), QStringList({"plain", "v", "half", "op", "adm", "own"}));
        // "f" takes a parameter on this server, "m" none; "h" and "q" are ranks.
        server.sendLine(":op!o@h MODE #c +fmhq 10:5 plain v");
        // Parameters of "+fmhq 10:5 plain v": f takes 10:5, m none, h takes plain, q takes v.
        // Counting f or m wrongly would give the ranks to other names.
        QVERIFY(QTest::qWaitFor([&] { return channel->nicks.text("v") == "~+v"; }));   // the voice stays under the new rank
        QCOMPARE(channel->nicks.text("plain"), "%plain");
    }

    void ownPartLeavesTheWindow()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *channel = f.join("#c");
        f.client->handleNamesList("#c", "tarvex alice");
        // The user's own part alone does not close the window or touch its list: the same window
        // stays, with tarvex still in it and no line added.
        f.client->handlePart(TestEvents::parted("tarvex", "#c"));
        QCOMPARE(f.channel("#c"), channel);
        QCOMPARE(channel->nicks.texts(), QStringList({"alice", "tarvex"}));
        QVERIFY(channel->out.lines.isEmpty());
    }

    void quitIsShownInTheConsoleAndLeavesEveryChannel()
    {
        ClientFixture &f = *m_fixture;
        FakeChannel *one = f.join("#one");
        FakeChannel *two = f.join("#two");
        f.client->handleNamesList("#one", "alice x");
        // Three spellings of one nick are in play: alice, Alice and, in the quit, ALICE. Both
        // lists must lose their entry.
        f.client->handleNamesList("#two", "Alice y");
        FakeChannel *three = f.join("#three");
        f.client->handleNamesList("#three", "z");
        f.scripts->calls.clear();
        f.client->handleQuit(TestEvents::quit("ALICE", "Client exited"));
        // The line spells the nick as the quit did, not as a list had it.
        const QString line = "*** ALICE just quit irc! (Client exited)";
        QCOMPARE(f.console().last(), line);
        // Quits share the colour of parts.
        QCOMPARE(f.console().styles.last().colour, PaletteColour(3));
        QCOMPARE(one->nicks.texts(), QStringList({"x"}));
        QCOMPARE(two->nicks.texts(), QStringList({"y"}));
        QCOMPARE(one->out.lines, QStringList({line}));
        QCOMPARE(two->out.lines, QStringList({line}));
        QVERIFY(three->out.lines.isEmpty());   // alice was not there
        QVERIFY(f.scripts->calls.isEmpty());
        // x is still in #one after the first quit, so this second line has to appear there.
        f.client->handleQuit(TestEvents::quit("x"));
        QCOMPARE(one->out.last(), "*** x just quit irc!");   // no reason: no brackets
    }

    void ownKickTakesTheWindowAwayWithoutPart()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        server.sendLine(":tarvex!tv@localhost JOIN :#c");
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#c") != nullptr; }));
        // A QPointer turns null when its object is destroyed, so it can tell a freed window from
        // one that was merely hidden or taken off the list.
        QPointer<FakeChannel> kicked = f.channel("#c");
        QSignalSpy killed(f.client.get(), &ClientManager::onKillChannelWindow);
        // The window freed before the closing marker: a PART its closing sent would be seen.
        const QStringList sent = f.sentBy(server, [&] {
            server.sendLine(":op!o@h KICK #c tarvex :out");
            QVERIFY(QTest::qWaitFor([&] { return kicked.isNull(); }));
        });
        QVERIFY(sent.filter("PART").isEmpty());
        // The channel's own window is gone, so the console is where the user learns about the
        // kick.
        QCOMPARE(f.console().last(), "You were kicked from #c by op (out)");
        QCOMPARE(f.console().styles.last().colour, PaletteColour(4));   // the error colour
        // Exactly one signal for one kick, carrying the channel's name.
        QCOMPARE(killed.size(), 1);
        QCOMPARE(killed.first().at(0).toString(), "#c");
        QCOMPARE(f.channel("#c"), nullptr);
        QVERIFY(kicked.isNull());   // freed, not kept hidden

        server.sendLine(":tarvex!tv@localhost JOIN :#c");   // a later join opens a fresh window
        QVERIFY(QTest::qWaitFor([&] { return f.channel("#c") != nullptr; }));
        QVERIFY(f.channel("#c")->shown);
    }

    void ownJoinWithoutAChannelNameIsIgnored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("prefix only") << "#";
        QTest::newRow("no channel prefix") << "room";
        QTest::newRow("blank") << "#a b";
        // IRC separates channel names by commas, so a request for this name would ask about two
        // channels.
        QTest::newRow("comma") << "#a,b";
        // "\a" is the bell character, followed by a plain b.
        QTest::newRow("bell") << "#a\ab";
        // 201 characters with the prefix.
        QTest::newRow("too long") << "#" + QString(200, 'x');
    }

    void ownJoinWithoutAChannelNameIsIgnored()
    {
        QFETCH(QString, name);
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        // Cleared so that the check at the end covers this join and nothing earlier.
        f.scripts->calls.clear();
        const QStringList sent = f.sentBy(server, [&] { f.client->handleJoin(TestEvents::joined("tarvex", name)); });
        // No NAMES request may leave, and below no window may open and no script be called.
        QVERIFY2(sent.isEmpty(), qPrintable(sent.join('|')));
        QCOMPARE(f.client->chanWins()->size(), 0);
        QVERIFY(f.scripts->calls.isEmpty());
    }

    // The server's names reply in the same read as the join makes the request needless; a join
    // for a window already open asks for nothing again.
    void namesAreAskedOncePerJoinAndNotAfterTheReply()
    {
        ClientFixture &f = *m_fixture;
        FakeIrcServer server;
        QVERIFY(f.connectTo(server));
        QStringList sent = f.sentBy(server, [&] {
            // The first join and its names reply go out in one write. NAMES must not be sent from
            // within the join itself, or the request for #answered would be on its way before its
            // 353 line is read.
            server.sendLine(":tarvex!tv@localhost JOIN :#answered\r\n:irc.test 353 tarvex = #answered :tarvex @op\r\n"
                        ":tarvex!tv@localhost JOIN :#silent");
            QVERIFY(QTest::qWaitFor([&] { return f.channel("#silent") != nullptr; }));
            // Both channels are joined again, one in other case. Neither join may open a second
            // window or ask again.
            f.client->handleJoin(TestEvents::joined("tarvex", "#SILENT"));
            f.client->handleJoin(TestEvents::joined("tarvex", "#answered"));
        });
        QCOMPARE(sent, QStringList({"NAMES #silent"}));
        // The reply ":tarvex @op" comes out reversed like any other, so op is first.
        QCOMPARE(f.channel("#answered")->nicks.keys(), QStringList({"op", "tarvex"}));
        QCOMPARE(f.client->chanWins()->size(), 2);
    }

    void ownNickChangeKeepsTheOldNickAsAlternative()
    {
        ClientFixture &f = *m_fixture;
        // The event's Tarvex is the user's own nick in other case. The alternative, tarvex_ in the
        // settings, becomes the nick just given up, as the event spelled it.
        f.client->handleNickChanged(TestEvents::renamed("Tarvex", "tv2"));
        QCOMPARE(f.client->nickName(), "tv2");
        QCOMPARE(f.client->altNickName(), "Tarvex");
        QCOMPARE(f.console().last(), "*** Tarvex is now known as tv2!");
        QCOMPARE(f.console().styles.last().colour, PaletteColour(5));
        f.client->handleNickChanged(TestEvents::renamed("alice", "alicia"));   // someone else: settings unchanged
        QCOMPARE(f.client->nickName(), "tv2");
    }

    void eventsForChannelsWithoutWindowAreIgnored()
    {
        ClientFixture &f = *m_fixture;
        ClientManager &c = *f.client;
        c.handleNamesList("#none", "@a b");
        c.handleJoin(TestEvents::joined("alice", "#none"));
        c.handlePart(TestEvents::parted("alice", "#none"));
        // Even a kick of the user must pass without effect here: there is no window to take away.
        c.handleKick(TestEvents::kicked("tarvex", "#none", "op", "x"));
        c.handleChannelMode(TestEvents::modeChanged("op", "#none", "+o", "alice"));
        // Empty modes and parameters must be coped with as well.
        c.handleChannelMode(TestEvents::modeChanged("op", "#none", "", ""));
        QVERIFY(c.chanWins()->isEmpty());
        // No window was even asked for, which the empty list above could not show alone.
        QCOMPARE(f.windows.calls.filter("createChannelWindow").size(), 0);
    }

private:
    // A pointer, because the client is destroyed and built anew around each test.
    std::unique_ptr<ClientInFolder> m_fixture;
};

// Runs on a QCoreApplication: the windows are fakes, so no display is needed, but sockets and
// waits need its event loop.
QTEST_GUILESS_MAIN(TestMembership)
#include "tst_membership.moc"
