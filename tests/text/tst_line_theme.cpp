/*
 * Formats a chat event and its field texts as one display line in two styles and compares the
 * result with a table. Each row of lines_data() holds one event, its fields and the expected
 * output; lines() formats them once per style and checks text, nick column and column nick as one
 * value. Two smaller tests cover the operator and total count text, which one row of the big table
 * also feeds in as a field, and the choice of a style from a setting's text. No state passes from
 * row to row, since each check builds its own LineTheme.
 */
#include "text/LineTheme.h"

#include <QTest>

// Both types serve as column types of the test table, which handles its values through Qt's meta
// type system, so they are declared at global scope before the class uses them.
Q_DECLARE_METATYPE(LineEvent)
Q_DECLARE_METATYPE(LineFields)

// Every event in both themes: the classic lines exactly as the client has always written them,
// the modern ones with their nick column.
class TestLineTheme : public QObject
{
    Q_OBJECT

    static LineFields fields(const QString &nick, const QString &text = {}, const QString &channel = {},
                             const QString &other = {}, const QString &reason = {}, const QString &userHost = {})
    {
        // The order must match the members of LineFields. All six arguments are strings, so a
        // swapped pair would still compile and show up only as wrong text in the rows.
        return LineFields{nick, text, channel, other, reason, userHost};
    }

private Q_SLOTS:
    // Qt Test calls this once before lines(), then runs lines() once for each row added here.
    void lines_data()
    {
        QTest::addColumn<LineEvent>("event");
        QTest::addColumn<LineFields>("fields");
        QTest::addColumn<QString>("classic");
        QTest::addColumn<QString>("modern");
        // A zero-based offset: the length of what stands before the blank that ends the nick part.
        // In "<alice> hi there" the brackets and nick take offsets 0 to 6, so the column is 7; a
        // line opening with "* " has 1.
        QTest::addColumn<int>("column");        // the modern line's nick column
        // Filled only where the marks enclose the nick of the one who speaks. It stays empty for
        // lines opening with a star and for lines whose marks enclose the recipient.
        QTest::addColumn<QString>("columnNick");

        using E = LineEvent;
        auto row = [](const char *name, E event, const LineFields &f, const char *classic, const char *modern,
                      int column, const char *columnNick) {
            // Values must be streamed in the order and with the types of the addColumn calls. The
            // texts are decoded as UTF-8 because the netsplit rows contain an arrow outside ASCII.
            QTest::newRow(name) << event << f << QString::fromUtf8(classic) << QString::fromUtf8(modern) << column
                                << QString::fromUtf8(columnNick);
        };
        row("message", E::Message, fields("alice", "hi there"), "<alice>   hi there", "<alice> hi there", 7, "alice");
        row("own message", E::OwnMessage, fields("me", "text"), "[[me]]   text", "<me> text", 4, "me");
        row("action", E::Action, fields("dave", "waves"), "*dave  waves", "* dave waves", 1, "");
        // Without a text the classic line keeps one blank after the nick, while the modern line
        // ends right at the nick.
        row("empty action", E::Action, fields("dave"), "*dave ", "* dave", 1, "");
        row("own action", E::OwnAction, fields("me", "sighs"), "*me  sighs", "* me sighs", 1, "");
        row("notice", E::Notice, fields("NickServ", "hello"), "[NickServ] hello", "-NickServ- hello", 10, "NickServ");
        row("channel notice", E::ChannelNotice, fields("op", "read the rules", "#c"), "[op] read the rules",
            "-op- read the rules", 4, "op");
        // For outgoing private lines the recipient travels in `other`, and the sender's own nick
        // appears in neither style. "->bob<-" is seven characters long, hence column 7 with no
        // column nick.
        row("own notice", E::OwnNotice, fields("me", "psst", {}, "bob"), "[NOTICE]**bob**   psst", "->bob<- psst", 7, "");
        row("own /msg", E::OwnPrivate, fields("me", "psst", {}, "bob"), "[PRIVATE] **bob**   psst", ">bob< psst", 5, "");
        row("own ctcp", E::OwnCtcp, fields("me", "VERSION", {}, "bob"), " **bob**   VERSION", ">bob< CTCP VERSION", 5, "");
        row("own join", E::OwnJoin, fields("me", "#a,#b"), "**me** ->JOIN #a,#b", "* Joining #a,#b", 1, "");
        row("join", E::Join, fields("alice", {}, "#c", {}, {}, "~a@host"), "*** alice just joined this channel!",
            "* alice (~a@host) has joined", 1, "");
        // With no user host the modern line drops the parentheses as well as the blank before
        // them. The classic line is the same with or without a host.
        row("join without host", E::Join, fields("alice", {}, "#c"), "*** alice just joined this channel!",
            "* alice has joined", 1, "");
        row("part", E::Part, fields("bob", {}, "#c", {}, "later"), "*** bob just left this channel! (later)",
            "* bob has left (later)", 1, "");
        row("part without reason", E::Part, fields("bob", {}, "#c"), "*** bob just left this channel!",
            "* bob has left", 1, "");
        row("quit", E::Quit, fields("bob", {}, {}, {}, "reason"), "*** bob just quit irc! (reason)",
            "* bob has quit (reason)", 1, "");
        row("quit without reason", E::Quit, fields("bob"), "*** bob just quit irc!", "* bob has quit", 1, "");
        // Here `nick` is the one who kicks and `other` the one who is kicked.
        row("kick", E::Kick, fields("op", {}, "#c", "bob", "flood"), "*** bob was kicked by op (flood)",
            "* op has kicked bob (flood)", 1, "");
        // Unlike part and quit, the classic kick line keeps its empty parentheses when there is no
        // reason; only the modern line drops them.
        row("kick without reason", E::Kick, fields("op", {}, "#c", "bob"), "*** bob was kicked by op ()",
            "* op has kicked bob", 1, "");
        row("kicked", E::Kicked, fields("op", {}, "#c", {}, "bye"), "You were kicked from #c by op (bye)",
            "* You were kicked from #c by op (bye)", 1, "");
        // The new nick is passed in `other`, the old one in `nick`.
        row("nick change", E::NickChange, fields("carol", {}, {}, "caz"), "*** carol is now known as caz!",
            "* carol is now known as caz", 1, "");
        row("mode", E::Mode, fields("alice", "+o", "#c", "bob"), "*** alice set +o bob on #c",
            "* alice sets mode +o bob", 1, "");
        // Same fields as the row above: the classic line names the channel for both events, the
        // modern line only for this one.
        row("mode elsewhere", E::ModeElsewhere, fields("alice", "+o", "#c", "bob"), "*** alice set +o bob on #c",
            "* alice sets mode +o bob on #c", 1, "");
        // An empty parameter leaves two blanks in the classic line, one from each side of the gap;
        // the modern line has no trailing blank.
        row("mode without parameters", E::Mode, fields("alice", "+m", "#c"), "*** alice set +m  on #c",
            "* alice sets mode +m", 1, "");
        row("topic change", E::TopicChange, fields("alice", "new & shiny", "#c"), "*** alice set topic to new & shiny",
            "* alice has changed the topic to: new & shiny", 1, "");
        row("topic on joining", E::Topic, fields({}, "the topic", "#c"), "*** Topic: the topic",
            "* Topic for #c is: the topic", 1, "");
        // The reverse of the mode events: here the classic line differs between the two topic
        // events, and the modern line names the channel in both.
        row("topic elsewhere", E::TopicElsewhere, fields({}, "the topic", "#c"), "*** Topic of #c: the topic",
            "* Topic for #c is: the topic", 1, "");
        row("topic set by", E::TopicSetBy, fields("alice", "1/2/26 10:00", "#c"), "*** Topic set by alice on 1/2/26 10:00",
            "* Topic set by alice on 1/2/26 10:00", 1, "");
        row("invite", E::Invite, fields("bob", {}, "#c"), "*** bob invited you to #c!", "* bob has invited you to #c",
            1, "");
        row("host change", E::HostChange, fields("bob", {}, {}, {}, {}, "~b@new.host"),
            "*** bob has changed host to ~b@new.host", "* bob has changed host to ~b@new.host", 1, "");
        // The classic style has no line for this event, so format() must return an empty text,
        // still with column 0. The member count below works the same way.
        row("now talking", E::NowTalking, fields({}, {}, "#c"), "", "* Now talking on #c", 1, "");
        row("names", E::Names, fields({}, "@a +b c", "#c"), "*** Names on #c: @a +b c", "* Users on #c: @a +b c", 1, "");
        row("member count", E::MemberCount, fields({}, MemberCounts(3, 41), "#c"),
            "", "* #c: 3 ops, 41 total", 1, "");
        row("away", E::Away, fields("bob", "lunch"), "*** bob is away: lunch", "* bob is away: lunch", 1, "");
        row("away state", E::AwayState, fields({}, "You have been marked as being away"),
            "*** You have been marked as being away", "* You have been marked as being away", 1, "");
        row("netsplit", E::Netsplit, fields({}, "a \u2194 b, 1 quits: x"), "*** Netsplit: a \u2194 b, 1 quits: x",
            "* Netsplit: a \u2194 b, 1 quits: x", 1, "");
        row("netsplit over", E::NetsplitOver, fields({}, "a \u2194 b, 1 back: x"), "*** Netsplit over: a \u2194 b, 1 back: x",
            "* Netsplit over: a \u2194 b, 1 back: x", 1, "");
        // The numeric is passed in `text` and the server's wording in `reason`. The modern line
        // leaves the numeric out.
        row("refusal", E::Refusal, fields({}, "482", "#c", {}, "You're not channel operator"),
            "ERROR 482: #c You're not channel operator", "* #c: You're not channel operator", 1, "");
        // The nick comes before the channel in the classic line and after it in the modern one.
        row("refusal naming a nick", E::Refusal, fields({}, "441", "#c", "bob", "They aren't on that channel"),
            "ERROR 441: bob #c They aren't on that channel", "* #c: bob: They aren't on that channel", 1, "");
        row("whois", E::Whois, fields({}, "bob is ~b@host (Bob)"), "[whois] bob is ~b@host (Bob)",
            "* bob is ~b@host (Bob)", 1, "");
        row("ctcp query answered", E::CtcpQuery, fields("bob", "VERSION"), "[VERSION] bob", "* CTCP VERSION from bob",
            1, "");
        row("ping sent", E::PingSent, fields({}, {}, {}, "bob"), "[PING] bob?", ">bob< CTCP PING", 5, "");
        row("ping reply", E::PingReply, fields("bob", "42"), "[PING] reply from bob: 42 ms",
            "* Ping reply from bob: 42 ms", 1, "");
        row("dcc note", E::DccNote, fields({}, "Refused an offer from bob"), "[DCC] Refused an offer from bob",
            "* DCC: Refused an offer from bob", 1, "");
        // A tab a server or peer sends makes no nick column.
        row("a tab in the text", E::Message, fields("alice", "a\tb"), "<alice>   a\tb", "<alice> a\tb", 7, "alice");
        // Field texts are taken as they are: no pattern character in them means anything.
        row("braces and bars in a message", E::Message, fields("a|b", "{text} |x| [y]"), "<a|b>   {text} |x| [y]",
            "<a|b> {text} |x| [y]", 5, "a|b");
    }

    void lines()
    {
        QFETCH(LineEvent, event);
        QFETCH(LineFields, fields);
        QFETCH(QString, classic);
        QFETCH(QString, modern);
        QFETCH(int, column);
        QFETCH(QString, columnNick);
        // A classic line has column 0 and no column nick for every event, so the row's column
        // values apply to the modern comparison only.
        QCOMPARE(LineTheme(LineTheme::Classic).format(event, fields), (ThemedLine{classic, 0, {}}));
        QCOMPARE(LineTheme(LineTheme::Modern).format(event, fields), (ThemedLine{modern, column, columnNick}));
    }

    void memberCounts()
    {
        QCOMPARE(MemberCounts(0, 1), QStringLiteral("0 ops, 1 total"));
        // Only a count of exactly one takes the singular; zero is written "0 ops".
        QCOMPARE(MemberCounts(1, 2), QStringLiteral("1 op, 2 total"));
        QCOMPARE(MemberCounts(3, 41), QStringLiteral("3 ops, 41 total"));
    }

    void themeNamedBySetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("style");
        QTest::newRow("modern") << "modern" << int(LineTheme::Modern);
        QTest::newRow("classic") << "classic" << int(LineTheme::Classic);
        // The name is matched without regard to case or surrounding blanks.
        QTest::newRow("classic, other case and blanks") << " Classic " << int(LineTheme::Classic);
        // An empty or unknown value falls back to the modern style, so a damaged setting still
        // yields a usable theme.
        QTest::newRow("missing") << "" << int(LineTheme::Modern);
        QTest::newRow("unknown") << "fancy" << int(LineTheme::Modern);
    }

    void themeNamedBySetting()
    {
        QFETCH(QString, value);
        // QTEST reads the expected value from the column named here, whose type must equal that of
        // the first argument; that is why the style is cast to int on both sides.
        QTEST(int(LineTheme::named(value).style()), "style");
    }
};

// Runs the tests without creating an application object. The moc file is included after it because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(TestLineTheme)
#include "tst_line_theme.moc"
