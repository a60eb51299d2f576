#include "protocol/IrcEngine.h"

#include "protocol/IrcMessage.h"
#include "protocol/IrcNumerics.h"

// What the later capabilities add: SETNAME, typing notifications and replies (message tags),
// messages of our own sent from other clients (znc.in/self-message), and WHOX.

using namespace IrcNumeric;

namespace {
// The WHOX token of the session's own requests, which tells their replies from the user's.
constexpr const char *WhoxToken = "152";

bool isTypingState(const QString &state)
{
    return state == QLatin1String("active") || state == QLatin1String("paused") || state == QLatin1String("done");
}

bool isSafeTarget(const QString &target)
{
    return !target.isEmpty() && !target.contains(QLatin1Char(' ')) && !target.contains(QLatin1Char('\r'))
           && !target.contains(QLatin1Char('\n')) && !target.startsWith(QLatin1Char(':'));
}
} // namespace

bool IrcEngine::sendSetName(const QString &realName)
{
    if (!hasCapability(QStringLiteral("setname")) || realName.contains(QLatin1Char('\r'))
        || realName.contains(QLatin1Char('\n')))
        return false;
    SendData(QStringLiteral("SETNAME :%1").arg(realName));
    return true;
}

bool IrcEngine::sendTyping(const QString &target, const QString &state)
{
    if (!hasCapability(QStringLiteral("message-tags")) || !isTypingState(state) || !isSafeTarget(target))
        return false;
    // "active" holds for a while on the other side: repeated at most every TypingRepeatMs.
    const QString key = target.toLower();
    if (state == QLatin1String("active")) {
        const auto last = m_typingSent.constFind(key);
        if (last != m_typingSent.cend() && !last->hasExpired(TypingRepeatMs))
            return true;
        constexpr qsizetype MaxTypingTargets = 200;
        if (m_typingSent.size() >= MaxTypingTargets)
            m_typingSent.clear();
        m_typingSent[key].start();
    } else {
        m_typingSent.remove(key);
    }
    // Automatic, one per target: a newer state replaces one still waiting.
    return queueAutomatic(QStringLiteral("@+typing=%1 TAGMSG %2").arg(state, target)) != Queued::Dropped;
}

bool IrcEngine::sendReply(const QString &target, const QString &msgid, const QString &text)
{
    if (!isSafeTarget(target) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return false;
    const bool tagged = hasCapability(QStringLiteral("message-tags")) && !msgid.isEmpty();
    SendData(tagged ? QStringLiteral("@+draft/reply=%1 PRIVMSG %2 :%3")
                          .arg(IrcMessage::escapeTagValue(msgid), target, text)
                    : QStringLiteral("PRIVMSG %1 :%2").arg(target, text));
    return tagged;
}

bool IrcEngine::requestWhox(const QString &channel)
{
    if (!m_whox || !isSafeTarget(channel))
        return false;
    constexpr qsizetype MaxPendingWhox = 500;
    if (m_whoxPending.size() >= MaxPendingWhox)
        m_whoxPending.clear();
    const Queued queued = queueAutomatic(QStringLiteral("WHO %1 %tcuhnfar,%2").arg(channel, QLatin1String(WhoxToken)));
    if (queued == Queued::Dropped || queued == Queued::DroppedFirst)
        return false;
    m_whoxPending.insert(channel.toLower());
    return true;
}

// RPL_WHOSPCRPL to "%tcuhnfar": <me> <token> <channel> <user> <host> <nick> <flags> <account> :<real name>
bool IrcEngine::handleWhoxReply(const IrcMessage &message, bool &handled)
{
    handled = message.params.value(1) == QLatin1String(WhoxToken) && message.params.size() >= 9;
    if (!handled)
        return true;   // the user's own WHOX: shown as usual
    const QString channel = message.params.at(2), user = message.params.at(3), host = message.params.at(4);
    const QString nick = message.params.at(5), flags = message.params.at(6);
    const QString account = message.params.at(7) == QLatin1String("0") ? QString() : message.params.at(7);
    const QString realName = message.params.at(8);
    const bool away = flags.startsWith(QLatin1Char('G'));
    m_users.setHost(nick, user, host);
    m_users.setAccount(nick, account.isEmpty() ? QStringLiteral("*") : account);
    m_users.setAway(nick, away);
    m_users.setRealName(nick, realName);
    return raise([=, this] { Q_EMIT onWhoxReply(channel, nick, user, host, away, account, realName); },
                 Held::Droppable);
}

// The end of a WHO list the session asked for itself: no console line.
bool IrcEngine::handleEndOfWho(const IrcMessage &message, bool &handled)
{
    const QString channel = message.params.value(1);
    handled = m_whoxPending.remove(channel.toLower());
    return !handled || raise([=, this] { Q_EMIT onWhoxEnd(channel); });
}

bool IrcEngine::handleTagmsg(const IrcMessage &message)
{
    if (isIgnored(message))
        return true;
    const QString state = message.tags.value(QStringLiteral("+typing"));
    if (!isTypingState(state))
        return true;   // other client tags: nothing to show
    auto event = eventOf<IrcTypingEvent>(message);
    if (isOwnNick(event.sender.nick))
        return true;
    event.text.clear();
    event.state = state;
    return raise([=, this] { Q_EMIT onTyping(event); }, Held::Droppable);
}

bool IrcEngine::handleSetname(const IrcMessage &message)
{
    auto event = eventOf<IrcRealNameEvent>(message);
    event.target.clear();
    event.text = message.params.value(0);
    m_users.setRealName(event.sender.nick, event.text);
    return raise([=, this] { Q_EMIT onRealNameChanged(event); });
}

bool IrcEngine::requestHistory(const QString &target, int lines)
{
    if (!hasCapability(QStringLiteral("draft/chathistory")) || !isSafeTarget(target) || lines < 1)
        return false;
    const int count = m_historyLimit > 0 ? qMin(lines, m_historyLimit) : lines;
    const Queued queued = queueAutomatic(QStringLiteral("CHATHISTORY LATEST %1 * %2").arg(target).arg(count));
    return queued != Queued::Dropped && queued != Queued::DroppedFirst;
}

bool IrcEngine::requestPlayback(const QDateTime &after)
{
    if (!hasCapability(QStringLiteral("znc.in/playback")))
        return false;
    // Whole seconds: a line in the same second as the last one seen may come again (the
    // history filter drops it).
    const qint64 since = after.isValid() ? after.toSecsSinceEpoch() : 0;
    SendData(QStringLiteral("PRIVMSG *playback :play * %1").arg(since));
    return true;
}
