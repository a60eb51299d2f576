#pragma once

// Events as the IRC engine raises them, for tests that call the client's handlers directly.
// They carry no tags and no server-time, like a plain line received now.

#include "protocol/IrcEvents.h"

namespace TestEvents {

inline IrcSender senderNamed(const QString &nick)
{
    return {.nick = nick, .user = {}, .host = {}, .account = {}, .prefix = {}};
}

template <typename Event>
Event eventFrom(const QString &nick, const QString &target, const QString &text = {})
{
    Event event;
    event.sender = senderNamed(nick);
    event.target = target;
    event.text = text;
    event.time = QDateTime::currentDateTimeUtc();
    return event;
}

inline IrcMessageEvent channelMessage(const QString &nick, const QString &channel, const QString &text)
{
    return eventFrom<IrcMessageEvent>(nick, channel, text);
}

inline IrcMessageEvent privateMessage(const QString &nick, const QString &text)
{
    return eventFrom<IrcMessageEvent>(nick, QStringLiteral("me"), text);
}

// The server's copy of a message we sent to target.
inline IrcMessageEvent echoedMessage(const QString &target, const QString &text)
{
    return eventFrom<IrcMessageEvent>(QStringLiteral("me"), target, text);
}

inline IrcCtcpEvent ctcpQuery(const QString &nick, const QString &command, const QString &extras)
{
    auto event = eventFrom<IrcCtcpEvent>(nick, QStringLiteral("me"));
    event.command = command;
    event.extras = extras;
    return event;
}

} // namespace TestEvents
