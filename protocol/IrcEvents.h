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

Q_DECLARE_METATYPE(IrcMessageEvent)
Q_DECLARE_METATYPE(IrcCtcpEvent)
