// Server replies laid out for the user: whois and whowas as a readable block, away replies and
// the away state, the topic on joining with who set it and when, and the channel list.

#include "core/ClientManager.h"

#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "protocol/IrcMessage.h"
#include "protocol/IrcNumerics.h"

#include <QDateTime>

#include <algorithm>
#include <QLocale>

namespace {

// "5m 3s", "2h 0m 9s", "3d 1h 0m 0s".
QString Duration(qint64 seconds)
{
    seconds = qMax<qint64>(0, seconds);
    const qint64 days = seconds / 86400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60;
    QString text;
    if (days)
        text += QStringLiteral("%1d ").arg(days);
    if (days || hours)
        text += QStringLiteral("%1h ").arg(hours);
    if (days || hours || minutes)
        text += QStringLiteral("%1m ").arg(minutes);
    return text + QStringLiteral("%1s").arg(seconds % 60);
}

// Seconds since 1970 as local date and time; the text as it came when it is no number.
QString LocalTime(const QString &epochSeconds)
{
    bool ok = false;
    const qint64 seconds = epochSeconds.toLongLong(&ok);
    if (!ok || seconds <= 0)
        return epochSeconds;
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

} // namespace

// A connection of no network of the list is called what its server calls its network
// ("NETWORK=Libera.Chat"), as the window list and BOT.Network show it.
void ClientManager::nameAfterServer()
{
    const QString name = m_session->irc ? m_session->irc->networkName().trimmed() : QString();
    if (m_session->network || name.isEmpty() || name == m_session->name)
        return;
    m_session->name.clear();   // its own old name is free for it
    m_session->name = uniqueSessionName(name);
    m_windows->sessionStateChanged(m_session);
}

void ClientManager::handleNumericReply(qint32 numeric, const QStringList &params)
{
    const QString nick = params.value(0);
    const QString last = params.isEmpty() ? QString() : params.last();
    using namespace IrcNumeric;
    switch (numeric) {
    case RPL_WHOISUSER:   // nick user host * :real name
    case RPL_WHOWASUSER:   // the same, of whowas
        showWhoisLine(QStringLiteral("%1 %2 %3@%4 (%5)")
                                .arg(nick, numeric == RPL_WHOISUSER ? QStringLiteral("is") : QStringLiteral("was"),
                                     params.value(1), params.value(2), params.value(4)));
        break;
    case RPL_WHOISCHANNELS:   // nick :channels
        showWhoisLine(nick + QStringLiteral(" is on ") + last.trimmed());
        break;
    case RPL_WHOISSERVER:   // nick server :server info
        showWhoisLine(QStringLiteral("%1 is connected to %2 (%3)").arg(nick, params.value(1), params.value(2)));
        break;
    case RPL_WHOISIDLE: {   // nick idle-seconds [signon] :text
        QString text = nick + QStringLiteral(" has been idle ") + Duration(params.value(1).toLongLong());
        if (params.size() > 3)
            text += QStringLiteral(", signed on ") + LocalTime(params.value(2));
        showWhoisLine(text);
        break;
    }
    case RPL_WHOISACCOUNT:   // nick account :is logged in as
        showWhoisLine(QStringLiteral("%1 is logged in as %2").arg(nick, params.value(1)));
        break;
    case RPL_WHOISOPERATOR:   // nick :is an IRC operator
    case RPL_WHOISACTUALLY:   // nick [host] [address] :is actually using host
    case RPL_WHOISSECURE:   // nick :is using a secure connection
    case RPL_WHOISCERTFP:   // nick :has client certificate fingerprint ...
    case RPL_WHOISREGNICK:   // nick :is a registered nick
    case RPL_WHOISSPECIAL:   // nick :any further text of the server
    case RPL_WHOISBOT:   // nick :is a bot
    case RPL_WHOISHOST:   // nick :is connecting from ...
    case RPL_WHOISMODES:   // nick :is using modes ...
        showWhoisLine(params.join(QLatin1Char(' ')));
        break;
    case RPL_ENDOFWHOIS:   // nick :End of WHOIS list
    case RPL_ENDOFWHOWAS:   // nick :End of WHOWAS
        showWhoisLine(last);
        break;
    case RPL_AWAY:   // nick :away message
        if (WindowView *window = m_session->messWins->find(nick))
            appendEvent(window->output(), LineEvent::Away, {.nick = nick, .text = last}, CLR_NOTICE);
        else
            showWhoisLine(nick + QStringLiteral(" is away: ") + last);
        break;
    case RPL_UNAWAY:   // no longer away
    case RPL_NOWAWAY:   // marked as away
        appendEvent(consoleOutput(), LineEvent::AwayState, {.text = last}, CLR_NOTICE);
        if (m_session->away != (numeric == RPL_NOWAWAY)) {
            m_session->away = numeric == RPL_NOWAWAY;
            Q_EMIT onAwayChanged(m_session->away);
        }
        break;
    case RPL_TOPIC:
        showTopicReply(params);
        break;
    case RPL_CHANNELMODEIS:   // "#c +ntk key": shown above the nick list
        if (ChannelView *window = channelWindow(params.value(0))) {
            m_session->channelModes.insert(params.value(0).toLower(), params.mid(1).join(u' '));
            window->setChannelModes(params.mid(1).join(u' '));
            updateTopicEditable(params.value(0));
        }
        break;
    case RPL_TOPICWHOTIME:
        showTopicSetter(params);
        break;
    case RPL_ENDOFNAMES:
        showMemberCount(params.value(0));
        break;
    case RPL_LISTSTART:   // the list begins (not every server says so)
    case RPL_LIST: {   // channel users :topic
        ChannelListView *list = m_windows->channelList();
        if (!list)
            break;
        if (!m_session->listing) {   // an answer to a LIST the user typed with /quote
            list->beginList(QString());
            m_session->listing = true;
        }
        if (numeric == RPL_LIST)
            list->addChannel(params.value(0), params.value(1).toInt(), params.value(2));
        break;
    }
    case RPL_LISTEND:
        if (ChannelListView *list = m_windows->channelList())
            list->endList();
        m_session->listing = false;
        break;
    default:
        AppendLine(consoleOutput(), params.join(QLatin1Char(' ')), CLR_MESSAGE);
        break;
    }
}

// Whois lines go to the console, each naming the nick asked about.
void ClientManager::showWhoisLine(const QString &text)
{
    appendEvent(consoleOutput(), LineEvent::Whois, {.text = text}, CLR_NOTICE);
}

// "#c :topic": the caption shows it, and the window says it.
void ClientManager::showTopicReply(const QStringList &params)
{
    const QString channel = params.value(0), topic = params.value(1);
    ChannelView *window = channelWindow(channel);
    if (!window) {
        appendEvent(consoleOutput(), LineEvent::TopicElsewhere, {.text = topic, .channel = channel}, CLR_MODE);
        return;
    }
    window->setCaption(QStringLiteral("[") + channel + QStringLiteral("] ") + topic);
    window->setTopic(topic);
    appendEvent(window->output(), LineEvent::Topic, {.text = topic, .channel = channel}, CLR_MODE);
}

// "#c setter time": who set the topic (a nick or a full prefix) and when, in local time.
void ClientManager::showTopicSetter(const QStringList &params)
{
    const QString channel = params.value(0);
    ChannelView *window = channelWindow(channel);
    appendEvent(window ? window->output() : consoleOutput(), LineEvent::TopicSetBy,
                {.nick = IrcMessage::nickOf(params.value(1)), .text = LocalTime(params.value(2)), .channel = channel},
                CLR_MODE);
}

// "#c :End of NAMES list": a channel just joined tells how many are in it, once.
void ClientManager::showMemberCount(const QString &channel)
{
    if (!m_session->countsDue.removeOne(channel.toLower()))
        return;
    ChannelView *window = channelWindow(channel);
    NickListView *list = window ? window->nickList() : nullptr;
    if (!list)
        return;
    const MemberPrefixes ranks = rankOrder();
    const QStringList members = list->keys();
    const auto operators = std::count_if(members.cbegin(), members.cend(), [&](const QString &nick) {
        return ranks.isOperator(list->prefixes(nick, ranks));
    });
    appendEvent(window->output(), LineEvent::MemberCount,
                {.text = MemberCounts(int(operators), int(members.size())), .channel = channel}, CLR_JOIN);
}
