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

// The membership events, their fields in the order the engine's signals used to give them.
inline IrcJoinEvent joined(const QString &nick, const QString &channel)
{
    return eventFrom<IrcJoinEvent>(nick, channel);
}

inline IrcPartEvent parted(const QString &nick, const QString &channel, const QString &reason = {})
{
    return eventFrom<IrcPartEvent>(nick, channel, reason);
}

inline IrcQuitEvent quit(const QString &nick, const QString &reason = {})
{
    return eventFrom<IrcQuitEvent>(nick, {}, reason);
}

inline IrcKickEvent kicked(const QString &nick, const QString &channel, const QString &kicker, const QString &comment)
{
    auto event = eventFrom<IrcKickEvent>(kicker, channel, comment);
    event.kicked = nick;
    return event;
}

inline IrcNickEvent renamed(const QString &oldNick, const QString &newNick)
{
    auto event = eventFrom<IrcNickEvent>(oldNick, {});
    event.newNick = newNick;
    return event;
}

inline IrcModeEvent modeChanged(const QString &setter, const QString &channel, const QString &modes,
                                const QString &params)
{
    auto event = eventFrom<IrcModeEvent>(setter, channel);
    event.modes = modes;
    event.params = params;
    return event;
}

inline IrcTopicEvent topicChanged(const QString &topic, const QString &channel, const QString &nick)
{
    return eventFrom<IrcTopicEvent>(nick, channel, topic);
}

inline IrcAwayEvent away(const QString &nick, bool isAway)
{
    auto event = eventFrom<IrcAwayEvent>(nick, {});
    event.away = isAway;
    return event;
}

inline IrcInviteEvent invitedBy(const QString &nick, const QString &channel)
{
    auto event = eventFrom<IrcInviteEvent>(nick, channel);
    event.invited = QStringLiteral("me");
    return event;
}

} // namespace TestEvents
