#pragma once

#include <QString>

// How conversation lines read. `[DISPLAY] THEME`: "modern" (the default) puts the speaker in a
// nick column before the text ("<alice> hi", "* bob has quit (reason)"); "classic" keeps the
// client's long-standing forms ("<alice>   hi", "*** bob just quit irc! (reason)").

enum class LineEvent {
    Message,         // nick: the sender; text
    OwnMessage,      // nick: the own nick; text
    Action,          // nick; text: what follows "ACTION "
    OwnAction,       // nick: the own nick; text
    Notice,          // nick: the sender; text
    ChannelNotice,   // nick: the sender; channel; text (shown in the channel's window)
    OwnNotice,       // other: the target; text
    OwnPrivate,      // other: the target of "/msg"; text
    OwnCtcp,         // other: the target; text: the query
    OwnJoin,         // nick: the own nick; text: the channels asked for
    Join,            // nick; userHost (may be empty); channel
    Part,            // nick; channel; reason (may be empty)
    Quit,            // nick; reason (may be empty)
    Kick,            // nick: the kicker; other: who was kicked; channel; reason
    Kicked,          // the user was kicked: nick: the kicker; channel; reason (may be empty)
    NickChange,      // nick: the old nick; other: the new one
    Mode,            // nick: the setter; channel; text: the modes; other: their parameters
    ModeElsewhere,   // the same, in a window other than the channel's (the console)
    TopicChange,     // nick; channel; text: the new topic
    Topic,           // channel; text: the topic (the reply on joining, in the channel's window)
    TopicElsewhere,  // channel; text: the topic (the reply for a channel without a window)
    TopicSetBy,      // channel; nick: the setter; text: when, as local date and time
    Invite,          // nick; channel
    HostChange,      // nick; userHost: the new user@host
    NowTalking,      // channel
    Names,           // channel; text: the names as the server lists them
    MemberCount,     // channel; text: MemberCounts() once the names are in
    Away,            // nick; text: the away message
    AwayState,       // text: the server's word that the user is away, or back
    Netsplit,        // text: the servers and the nicks that went
    NetsplitOver,    // text: the servers and the nicks that came back
    Refusal,         // an error reply about a channel: text: the numeric; channel; other: what
                     // it names before the channel (may be empty); reason: the server's text
    Whois,           // text: one line of a whois or whowas reply, naming the nick
    CtcpQuery,       // nick: who asked; text: the query answered (PING, VERSION, ...)
    PingSent,        // other: the nick pinged with "/ping"
    PingReply,       // nick: who answered; text: the round trip in milliseconds
    DccNote,         // text: what a DCC offer or connection came to
};

struct LineFields
{
    QString nick = {};
    QString text = {};
    QString channel = {};
    QString other = {};
    QString reason = {};
    QString userHost = {};
};

// A line made by a theme. The modern theme's lines begin with a nick column: `nickColumn`
// characters of `text` (no blank at the end) that the view shows right-aligned before the rest,
// coloured for `columnNick` when that is set. The classic theme has no column (0).
struct ThemedLine
{
    QString text;
    int nickColumn = 0;
    QString columnNick = {};
    friend bool operator==(const ThemedLine &, const ThemedLine &) = default;
};

// "3 ops, 41 total" ("1 op, ..."): the channel's operators (and higher) and all members.
QString MemberCounts(int operators, int total);

class LineTheme
{
public:
    enum Style { Modern, Classic };

    explicit LineTheme(Style style = Modern) : m_style(style) {}
    // The theme of a `[DISPLAY] THEME` value: "classic" in any letter case, anything else modern.
    static LineTheme named(const QString &name);
    Style style() const { return m_style; }
    QString name() const;

    // The event's line; an empty one when the theme does not show the event.
    ThemedLine format(LineEvent event, const LineFields &fields) const;

private:
    Style m_style;
};
