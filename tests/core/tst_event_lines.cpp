// The lines events write, in each theme, from the server's line through the handlers to the
// window: the forms, the nick column, the joining block and the theme switched while running.

#include "FakeWindows.h"
#include "tests/support/FakeIrcServer.h"

#include "core/SettingsNotifier.h"
#include "core/WindowRegistry.h"

#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The literal is split because a hex escape takes in as many hex digits as follow: "\x01ACTION" in
// one piece would read the A as part of the escape. The closing \x01 is added by the rows that use
// it.
const QByteArray Action = "\x01" "ACTION";

// Everything but the theme is fixed, so two rows that receive the same line differ in the theme
// alone.
QStringList Settings(const QString &theme)
{
    return {"CLIENT/NICKNAME=tarvex", "CLIENT/RETRIES=0", IdentPortSetting(), "DISPLAY/THEME=" + theme};
}

// A client registered with `server`, in #c with bob, carol and itself (an operator).
struct InChannel
{
    // Builds the client without connecting it. A test then calls join(), or connects and sends its
    // own opening lines as joiningBlock() does.
    explicit InChannel(const QString &folder, const QString &theme) : f(folder, Settings(theme)) {}

    // Plays the server's side of joining #c and returns once the names have been handled. False
    // means that the connection failed or that carol was not listed within five seconds, so
    // callers have to check the result before they use the channel.
    bool join()
    {
        if (!f.connectTo(server))
            return false;
        server.sendLine(":tarvex!u@h JOIN #c");
        server.sendLine(":srv 353 tarvex = #c :@tarvex bob carol");
        server.sendLine(":srv 366 tarvex #c :End of /NAMES list.");
        // The channel has no window until the JOIN has been handled, so the pointer is tested
        // before the nick list. Carol is the last name of the reply, which is why the wait looks
        // for her.
        return QTest::qWaitFor([this] { return f.channel("#c") && f.channel("#c")->nickList()->has("carol"); }, 5000);
    }

    // Finds a window's output by name: "console", a channel by its leading #, and anything else as
    // the nick of a private window. It returns null while the window does not exist, so a polling
    // test can go on waiting for it to open.
    FakeOutput *output(const QString &window)
    {
        if (window == u"console")
            return &f.console();
        if (window.startsWith(u'#'))
            return f.channel(window) ? &f.channel(window)->out : nullptr;
        return f.message(window) ? &f.message(window)->out : nullptr;
    }

    ClientFixture f;
    FakeIrcServer server;
};

} // namespace

// Most tests here start an InChannel, let the fake server send lines and poll the window until the
// expected text arrives. Since the server's lines are handled in the order sent, a later "marker"
// line that has shown proves the earlier ones are done, which is how the tests check that
// something did not appear.
class TestEventLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row too, so every row starts from an
    // empty folder and no settings carry over from the row before.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_folder.reset(); }

    // An event in each theme: the server's line (or a line typed in #c), the window it shows
    // in, and the line with its nick column.
    void eventLine_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("columnNick");

        // Adds two rows for one event, one per theme. Column and column nick apply to the modern
        // row; the classic row always expects 0 and no nick.
        auto both = [](const char *name, const QByteArray &received, const QString &typed, const QString &window,
                       const QString &classic, const QString &modern, int column, const QString &columnNick) {
            QTest::newRow(qPrintable(QStringLiteral("classic: ") + QLatin1String(name)))
                << "classic" << received << typed << window << classic << 0 << QString();
            QTest::newRow(qPrintable(QStringLiteral("modern: ") + QLatin1String(name)))
                << "modern" << received << typed << window << modern << column << columnNick;
        };
        // The column is the length of what stands before the first space of the modern line:
        // "<bob>" gives 5, "<dave>" 6 and "<tarvex>" 8, while a line opening with "*" gives 1.
        // Only spoken lines and notices from a nick also name that nick.
        both("message", ":bob!b@h PRIVMSG #c :hi there", {}, "#c", "<bob>   hi there", "<bob> hi there", 5, "bob");
        both("action", ":bob!b@h PRIVMSG #c :" + Action + " waves\x01", {}, "#c", "*bob  waves", "* bob waves", 1, {});
        both("private message", ":dave!d@h PRIVMSG tarvex :psst", {}, "dave", "<dave>   psst", "<dave> psst", 6, "dave");
        both("private action", ":dave!d@h PRIVMSG tarvex :" + Action + " nods\x01", {}, "dave", "*dave  nods",
             "* dave nods", 1, {});
        // Rows with no received line are typed into #c instead; eventLine() picks the way by
        // whether the typed text is empty.
        both("own line", {}, "hello all", "#c", "[[tarvex]]   hello all", "<tarvex> hello all", 8, "tarvex");
        both("own action", {}, "/me waves", "#c", "*tarvex  waves", "* tarvex waves", 1, {});
        // The message goes to bob but its line shows in #c, where it was typed. The column is 5
        // for ">bob<", yet no column nick is given.
        both("own /msg", {}, "/msg bob psst", "#c", "[PRIVATE] **bob**   psst", ">bob< psst", 5, {});
        both("join", ":alice!~a@a.host JOIN #c", {}, "#c", "*** alice just joined this channel!",
             "* alice (~a@a.host) has joined", 1, {});
        both("part", ":bob!b@h PART #c :later", {}, "#c", "*** bob just left this channel! (later)",
             "* bob has left (later)", 1, {});
        both("quit, in the channel", ":bob!b@h QUIT :reason", {}, "#c", "*** bob just quit irc! (reason)",
             "* bob has quit (reason)", 1, {});
        // The same QUIT as in the row above: one line from the server has to show both in the
        // channel and in the console.
        both("quit, in the console", ":bob!b@h QUIT :reason", {}, "console", "*** bob just quit irc! (reason)",
             "* bob has quit (reason)", 1, {});
        both("nick change", ":carol!c@h NICK :caz", {}, "#c", "*** carol is now known as caz!",
             "* carol is now known as caz", 1, {});
        both("mode", ":alice!a@h MODE #c +o bob", {}, "#c", "*** alice set +o bob on #c", "* alice sets mode +o bob", 1,
             {});
        // The console belongs to no channel, so the modern line adds "on #c" here and leaves it
        // out in the channel itself. The classic line names the channel in both places.
        both("mode, in the console", ":alice!a@h MODE #c +o bob", {}, "console", "*** alice set +o bob on #c",
             "* alice sets mode +o bob on #c", 1, {});
        both("away", ":srv 306 tarvex :You have been marked as being away", {}, "console",
             "*** You have been marked as being away", "* You have been marked as being away", 1, {});
        // The two themes turn the sentence round: classic begins with bob, who was kicked, and
        // modern with tarvex, who did it.
        both("kick", ":tarvex!u@h KICK #c bob :flood", {}, "#c", "*** bob was kicked by tarvex (flood)",
             "* tarvex has kicked bob (flood)", 1, {});
        both("topic change", ":bob!b@h TOPIC #c :new topic", {}, "#c", "*** bob set topic to new topic",
             "* bob has changed the topic to: new topic", 1, {});
        both("channel notice", ":bob!b@h NOTICE #c :read the rules", {}, "#c", "[bob] read the rules",
             "-bob- read the rules", 5, "bob");
        both("notice", ":bob!b@h NOTICE tarvex :psst", {}, "console", "[bob] psst", "-bob- psst", 5, "bob");
        both("invite", ":bob!b@h INVITE tarvex :#d", {}, "console", "*** bob invited you to #d!",
             "* bob has invited you to #d", 1, {});
        both("host change", ":bob!b@h CHGHOST newb new.host", {}, "#c", "*** bob has changed host to newb@new.host",
             "* bob has changed host to newb@new.host", 1, {});
        // A refused change: the server's reason where it was asked for.
        both("refusal", ":srv 482 tarvex #c :You're not channel operator", {}, "#c",
             "ERROR 482: #c You're not channel operator", "* #c: You're not channel operator", 1, {});
        // Here the nick comes before the channel in the reply. Classic keeps that order, while
        // modern still leads with the channel and puts the nick after it.
        both("refusal naming a nick", ":srv 441 tarvex zed #c :They aren't on that channel", {}, "#c",
             "ERROR 441: zed #c They aren't on that channel", "* #c: zed: They aren't on that channel", 1, {});
        both("whois", ":srv 311 tarvex bob ~b b.host * :Bob B", {}, "console", "[whois] bob is ~b@b.host (Bob B)",
             "* bob is ~b@b.host (Bob B)", 1, {});
        both("ping answered", ":bob!b@h PRIVMSG tarvex :\x01PING 123\x01", {}, "console", "[PING] bob",
             "* CTCP PING from bob", 1, {});
        both("version answered", ":bob!b@h PRIVMSG tarvex :\x01VERSION\x01", {}, "console", "[VERSION] bob",
             "* CTCP VERSION from bob", 1, {});
        both("own /ping", {}, "/ping bob", "#c", "[PING] bob?", ">bob< CTCP PING", 5, {});
        both("own /join", {}, "/join #d", "#c", "**tarvex** ->JOIN #d", "* Joining #d", 1, {});
        // The literal is split for the same reason as Action: D and C are hex digits too. The row
        // checks how the themes frame the text, with "[DCC]" in classic and "* DCC:" in modern.
        both("dcc offer refused", ":bob!b@h PRIVMSG tarvex :\x01" "DCC SEND f.bin 1 70000 5\x01", {}, "console",
             "[DCC] Ignored a malformed DCC query from bob: port 70000 is not a port number (0 to 65535)",
             "* DCC: Ignored a malformed DCC query from bob: port 70000 is not a port number (0 to 65535)", 1, {});
        // An error that belongs to no channel reads the same in both themes, so the modern row
        // expects column 0 as well.
        both("error of no channel", ":srv 401 tarvex zed :No such nick/channel", {}, "console",
             "ERROR 401: zed No such nick/channel", "ERROR 401: zed No such nick/channel", 0, {});
    }

    // Sends or types the row's input, then checks the last line of the named window together with
    // the style it was written with.
    void eventLine()
    {
        QFETCH(QString, theme);
        QFETCH(QByteArray, received);
        QFETCH(QString, typed);
        QFETCH(QString, window);
        QFETCH(QString, line);
        QFETCH(int, column);
        QFETCH(QString, columnNick);
        InChannel c(m_folder->path(), theme);
        QVERIFY(c.join());
        if (typed.isEmpty())
            c.server.sendLine(received);
        else
            c.f.client->submitInput(&c.f.channel("#c")->out, typed, "#c");
        // The output is looked up anew at each poll, because a private window such as dave's opens
        // only when his first message arrives.
        QTRY_VERIFY_WITH_TIMEOUT(c.output(window) && c.output(window)->last() == line, 5000);
        // Lines and styles are recorded side by side, so once the last line has matched, the last
        // style is the one that belongs to it.
        const LineStyle style = c.output(window)->styles.constLast();
        QCOMPARE(style.nickColumn, column);
        QCOMPARE(style.columnNick, columnNick);
    }

    // Joining: classic shows the topic and who set it; modern opens with "Now talking", and
    // the member counts follow once the names are in.
    void joiningBlock_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QStringList>("lines");
        // The time is formatted here with the system's locale and time zone, so the expected text
        // holds on any machine.
        const QString when = QLocale::system().toString(QDateTime::fromSecsSinceEpoch(1700000000), QLocale::ShortFormat);
        QTest::newRow("classic") << "classic"
                                 << QStringList{"*** Topic: the topic", "*** Topic set by alice on " + when};
        // The counts come from the names reply ":@alice bob tarvex": one name with an @ gives 1
        // op, and three names give 3 total.
        QTest::newRow("modern") << "modern"
                                << QStringList{"* Now talking on #c", "* Topic for #c is: the topic",
                                               "* Topic set by alice on " + when, "* #c: 1 op, 3 total"};
    }

    void joiningBlock()
    {
        QFETCH(QString, theme);
        QFETCH(QStringList, lines);
        InChannel c(m_folder->path(), theme);
        // join() is no help here, since the topic replies have to come between the JOIN and the
        // names.
        QVERIFY(c.f.connectTo(c.server));
        c.server.sendLine(":tarvex!u@h JOIN #c");
        c.server.sendLine(":srv 332 tarvex #c :the topic");
        c.server.sendLine(":srv 333 tarvex #c alice!a@h 1700000000");
        c.server.sendLine(":srv 353 tarvex = #c :@alice bob tarvex");
        c.server.sendLine(":srv 366 tarvex #c :End of /NAMES list.");
        c.server.sendLine(":bob!b@h PRIVMSG #c :after");   // the last line of the block has come before this
        QTRY_VERIFY_WITH_TIMEOUT(c.output("#c") && c.output("#c")->last().endsWith(u"after"), 5000);
        // The last line is the "after" message and is cut off. What remains must be exactly the
        // block, so an extra line fails as well.
        QCOMPARE(c.output("#c")->lines.mid(0, c.output("#c")->lines.size() - 1), lines);
        // A later names reply (as "/names" asks for) counts nobody again.
        c.server.sendLine(":srv 353 tarvex = #c :@alice bob tarvex");
        c.server.sendLine(":srv 366 tarvex #c :End of /NAMES list.");
        c.server.sendLine(":bob!b@h PRIVMSG #c :again");
        QTRY_VERIFY_WITH_TIMEOUT(c.output("#c")->last().endsWith(u"again"), 5000);
        // The two added lines are "after" and "again". In the modern theme that makes 4 + 2 = 6; a
        // second line of member counts would make it 7.
        QCOMPARE(c.output("#c")->lines.size(), lines.size() + 2);
    }

    // Setup's Apply changes how the next line reads; the lines before it stay as they were.
    void applyingTheThemeChangesTheNextLine()
    {
        InChannel c(m_folder->path(), "modern");
        QVERIFY(c.join());
        c.server.sendLine(":bob!b@h PRIVMSG #c :one");
        // The line has to be on show before the theme changes, or it might be written in the new
        // form.
        QTRY_COMPARE_WITH_TIMEOUT(c.output("#c")->last(), QStringLiteral("<bob> one"), 5000);
        SettingsNotifier::instance()->apply(c.f.client.get(), {{QStringLiteral("Theme"), QStringLiteral("classic")}});
        c.server.sendLine(":bob!b@h PRIVMSG #c :two");
        QTRY_COMPARE_WITH_TIMEOUT(c.output("#c")->last(), QStringLiteral("<bob>   two"), 5000);
        // Looks the first message up again after the switch: it must still have the single space
        // of the modern form.
        QCOMPARE(c.output("#c")->lines.filter("one"), QStringList{"<bob> one"});
        // The property has to take effect at once, as apply() does, without going through
        // SettingsNotifier.
        c.f.client->setProperty("Theme", QStringLiteral("modern"));   // as a script sets it
        c.server.sendLine(":bob!b@h PRIVMSG #c :three");
        QTRY_COMPARE_WITH_TIMEOUT(c.output("#c")->last(), QStringLiteral("<bob> three"), 5000);
    }

    // A host change shows only in the channels shared with that nick.
    void hostChangeOnlyWhereShared()
    {
        InChannel c(m_folder->path(), "modern");
        QVERIFY(c.join());
        // The client joins #other with no names reply, so bob is never listed there.
        c.server.sendLine(":tarvex!u@h JOIN #other");
        QTRY_VERIFY_WITH_TIMEOUT(c.f.channel("#other"), 5000);
        // Kept for comparison at the end: #other must not gain a single line from bob's change.
        const QStringList otherBefore = c.output("#other")->lines;
        c.server.sendLine(":bob!b@h CHGHOST newb new.host");
        // Sent after the host change on the same connection. Once this line shows, the change has
        // been handled, and its absence from #other means something.
        c.server.sendLine(":carol!c@h PRIVMSG #c :marker");
        QTRY_VERIFY_WITH_TIMEOUT(c.output("#c")->last().endsWith(u"marker"), 5000);
        QVERIFY(c.output("#c")->lines.contains("* bob has changed host to newb@new.host"));
        QCOMPARE(c.output("#other")->lines, otherBefore);
    }

    // A private window follows its partner's new nick: its key, caption and tag, and what is
    // typed there goes to the new nick. With a window open for the new nick, both stay.
    void privateWindowFollowsTheNick()
    {
        InChannel c(m_folder->path(), "classic");
        QVERIFY(c.join());
        c.server.sendLine(":bob!b@h PRIVMSG tarvex :hi");
        QTRY_VERIFY_WITH_TIMEOUT(c.f.message("bob"), 5000);
        // The pointer is kept so that the checks below can tell whether the same window was
        // renamed or a new one was opened.
        FakeMessage *window = c.f.message("bob");
        c.server.sendLine(":bob!b@h NICK :robert");
        // The caption is the one value waited for; tag, registry key and last line are then
        // expected to have changed with it.
        QTRY_COMPARE_WITH_TIMEOUT(window->caption(), QStringLiteral("robert"), 5000);
        QCOMPARE(window->tag(), QStringLiteral("robert"));
        QCOMPARE(c.f.client->messWins()->find("robert"), window);
        QVERIFY(!c.f.client->messWins()->find("bob"));
        QCOMPARE(window->out.last(), QStringLiteral("*** bob is now known as robert!"));
        // Typing with the window's present caption as the target shows that the message goes to
        // the new nick: the server must receive PRIVMSG robert, and nothing else.
        const QStringList sent = c.f.sentBy(c.server, [&] { c.f.client->submitInput(&window->out, "still there?", window->caption()); });
        QCOMPARE(sent, QStringList{"PRIVMSG robert :still there?"});

        c.server.sendLine(":carol!c@h PRIVMSG tarvex :hello");
        c.server.sendLine(":caz!c@h PRIVMSG tarvex :hello too");
        // Both windows must be open before the rename, since this part is about a new nick whose
        // window already exists.
        QTRY_VERIFY_WITH_TIMEOUT(c.f.message("carol") && c.f.message("caz"), 5000);
        FakeMessage *carol = c.f.message("carol");
        c.server.sendLine(":carol!c@h NICK :caz");
        // Robert is the former bob, still in #c. His line shows that the rename before it has been
        // handled.
        c.server.sendLine(":robert!b@h PRIVMSG #c :marker");
        QTRY_VERIFY_WITH_TIMEOUT(c.output("#c")->last().endsWith(u"marker"), 5000);
        // The name caz is taken by another window, so carol's keeps its old key and caption, and
        // neither conversation replaces the other.
        QCOMPARE(c.f.client->messWins()->find("carol"), carol);
        QCOMPARE(carol->caption(), QStringLiteral("carol"));
    }

private:
    // Made in init() and removed in cleanup(). The client is local to the test function, so it is
    // gone before its folder is.
    std::unique_ptr<QTemporaryDir> m_folder;
};

QTEST_GUILESS_MAIN(TestEventLines)
#include "tst_event_lines.moc"
