#pragma once

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>

// The events an IrcEngine raises for server lines, each filled once from the parsed line.

// Who sent a line. For a line without a prefix the nick is the server's name.
struct IrcSender
{
    QString nick;
    QString user;      // of a "nick!user@host" prefix; empty for a server or a bare nick
    QString host;
    QString account;   // the "account" tag (account-tag); empty when the line has none
    QString prefix;    // the whole prefix as sent
};

// What every event of a line carries.
struct IrcEvent
{
    IrcSender sender;
    QString target;   // the channel or nick the line is addressed to
    QString text;     // the message, reason, topic or comment; empty when the line has none
    QMap<QString, QString> tags;
    QDateTime time;               // when it was said: the line's server-time, else when it arrived
    bool timeFromServer = false;  // the line carried a server-time

    // The server-time; invalid when the line carried none.
    QDateTime serverTime() const { return timeFromServer ? time : QDateTime(); }
    QString tag(const QString &name) const { return tags.value(name); }
    QString msgid() const { return tag(QStringLiteral("msgid")); }
    // The msgid of the message this one answers (+draft/reply); empty when none.
    QString replyTo() const { return tag(QStringLiteral("+draft/reply")); }
};

// PRIVMSG or NOTICE: to a channel or to us (an ACTION keeps its framing), the server's echo of
// ours (target: where it went), or ours from another client. A notice's CTCP reply has lost its
// framing codes.
struct IrcMessageEvent : IrcEvent {};

// A CTCP query: the word after code 1 (with the closing code 1 when no blank follows) and the
// rest after its blank. The text is the whole message.
struct IrcCtcpEvent : IrcEvent
{
    QString command;
    QString extras;
};

// The sender joined the target channel.
struct IrcJoinEvent : IrcEvent {};
// The sender left the target channel; the text is the reason.
struct IrcPartEvent : IrcEvent {};
// The sender quit; the text is the reason.
struct IrcQuitEvent : IrcEvent {};

// The sender kicked `kicked` from the target channel; the text is the comment.
struct IrcKickEvent : IrcEvent
{
    QString kicked;
};

// The sender is now called `newNick`.
struct IrcNickEvent : IrcEvent
{
    QString newNick;
};

// One sign run of a channel's mode change ("+o") by the sender and its parameters, blank-separated.
struct IrcModeEvent : IrcEvent
{
    QString modes;
    QString params;
};

// The sender set the target channel's topic to the text.
struct IrcTopicEvent : IrcEvent {};

// The sender went away (the text is the message) or came back (away-notify).
struct IrcAwayEvent : IrcEvent
{
    bool away = false;
};

// The sender's user name and host changed (CHGHOST).
struct IrcHostEvent : IrcEvent
{
    QString newUser;
    QString newHost;
};

// The sender invited `invited` (us, or another user: invite-notify) to the target channel.
struct IrcInviteEvent : IrcEvent
{
    QString invited;
};

// The sender's real name is now the text (SETNAME).
struct IrcRealNameEvent : IrcEvent {};

// The sender is typing to the target (+typing): state is "active", "paused" or "done".
struct IrcTypingEvent : IrcEvent
{
    QString state;
};

Q_DECLARE_METATYPE(IrcMessageEvent)
Q_DECLARE_METATYPE(IrcCtcpEvent)
Q_DECLARE_METATYPE(IrcJoinEvent)
Q_DECLARE_METATYPE(IrcPartEvent)
Q_DECLARE_METATYPE(IrcQuitEvent)
Q_DECLARE_METATYPE(IrcKickEvent)
Q_DECLARE_METATYPE(IrcNickEvent)
Q_DECLARE_METATYPE(IrcModeEvent)
Q_DECLARE_METATYPE(IrcTopicEvent)
Q_DECLARE_METATYPE(IrcAwayEvent)
Q_DECLARE_METATYPE(IrcHostEvent)
Q_DECLARE_METATYPE(IrcInviteEvent)
Q_DECLARE_METATYPE(IrcRealNameEvent)
Q_DECLARE_METATYPE(IrcTypingEvent)
