// Connection events and the text the server sends: console, channel and private messages.

#include "core/ClientManager.h"

#include "core/ChannelNames.h"
#include "core/Ircv3Events.h"
#include "core/NetworkList.h"
#include "core/SessionScope.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/BotEngine.h"
#include "protocol/DccEngine.h"
#include "protocol/IrcEngine.h"
#include "protocol/IrcNumerics.h"
#include "text/HighlightWords.h"

#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace {
constexpr int ErrorColour = 4;   // red, for error lines: not a setting
const QChar CtcpMarker(1);
constexpr QStringView ActionMarker = u"\u0001ACTION";
} // namespace

void ClientManager::handleConnected(const QString &)
{
    Q_EMIT onConnect(m_session->irc ? m_session->irc->property("ServerName").toString() : m_session->serverName);
    m_session->connected = true;
    m_session->nickRetries = 0;
    m_session->configuredNick = m_session->nick;
    m_windows->sessionStateChanged(m_session);
    if (m_bot && m_session->irc) {
        const QVariant address = m_session->irc->property("LocalAddress");
        m_bot->setProperty("LocalAddress", address);
        m_dcc->setProperty("LocalAddress", address);
    }
}

void ClientManager::handleDisconnected(const QString &)
{
    m_session->connected = false;
    m_ircv3->releaseHeldLines();
    Q_EMIT onDisconnect(m_session->irc ? m_session->irc->property("ServerName").toString() : m_session->serverName);
    markDisconnected();
    scheduleReconnect(m_session);
    forgetSessionState();
    if (m_scripts) {
        m_scripts->onDisconnect(m_session->name);
        m_scripts->onConnectionStatusChange(false);
    }
}

void ClientManager::forgetSessionState()
{
    if (m_session->away) {
        m_session->away = false;
        Q_EMIT onAwayChanged(false);
    }
    m_session->listing = false;
    m_session->pingsSent.clear();
    m_session->namesAsked.clear();
    m_session->countsDue.clear();
    m_session->monitoredOnline.clear();
    // Nobody is known to be online any more.
    Q_EMIT onUpdateNotifyWindow(QString());
}

void ClientManager::handleEndOfMotd()
{
    // The server welcomed us by the nick it accepted (perhaps one the user typed with /nick
    // while registering): that is the own nick from now on.
    const QString welcomed = m_session->irc ? m_session->irc->welcomedNick() : QString();
    if (!welcomed.isEmpty() && welcomed.compare(m_session->nick, Qt::CaseInsensitive) != 0)
        m_session->nick = welcomed;
    nameAfterServer();
    if (m_session->irc && m_session->irc->supportsMonitor() && !NOTIFYNICKS.trimmed().isEmpty())
        monitorNotifyList();
    // The Network List stops opening by itself once the user has been connected.
    if (!std::exchange(m_connectedOnceNoted, true))
        NetworkList::markConnectedOnce(m_programDirectory);
    if (m_scripts) {
        m_scripts->onConnectionStatusChange(true);
        m_scripts->onConnect(m_session->name);
    }
}

void ClientManager::handleServerMessage(const QString &message)
{
    AppendLine(consoleOutput(), message, CLR_MESSAGE);
}

void ClientManager::handleServerError(qint32 code, const QString &description)
{
    if (!showChannelRefusal(code, description))
        AppendLine(consoleOutput(), QStringLiteral("ERROR %1: %2").arg(code).arg(description), ErrorColour);
    if (code == IrcNumeric::ERR_NICKNAMEINUSE)
        retryNickInUse(description);
}

// The reply names the channel first ("#c You're not channel operator"), or after a nick (441,
// 443): when that channel has a window, the user reads why there, where the change was asked.
bool ClientManager::showChannelRefusal(qint32 code, const QString &description)
{
    const QStringList words = description.split(u' ', Qt::SkipEmptyParts);
    for (int i = 0; i < 2 && i < words.size(); ++i) {
        ChannelView *window = IsChannelName(words.at(i)) ? channelWindow(words.at(i)) : nullptr;
        if (!window)
            continue;
        const QString reason = words.mid(i + 1).join(u' ');
        const QString about = words.mid(0, i).join(u' ');
        appendEvent(window->output(), LineEvent::Refusal,
                    {.text = QString::number(code), .channel = words.at(i), .other = about, .reason = reason},
                    ErrorColour, Activity::Message);
        return true;
    }
    return false;
}

// A nick in use. Once registered, it was the user's own /nick: the current nick stays. While
// registering: the alternative nick (swapped in, as the nick pair always was), then the first
// nick with digits, and then the user is asked to choose one.
void ClientManager::retryNickInUse(const QString &description)
{
    const QString wanted = description.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (m_session->irc && m_session->irc->isRegistered()) {
        AppendLine(consoleOutput(), QStringLiteral("The nick %1 is in use: you are still %2").arg(wanted, m_session->nick),
                   ErrorColour);
        return;
    }
    if (m_session->nickRetries >= MaxNickRetries) {
        if (m_session->nickRetries++ == MaxNickRetries)
            AppendLine(consoleOutput(), QStringLiteral("No free nick found: choose one with /nick <new nick>"),
                       ErrorColour);
        return;
    }
    const bool alternative = m_session->nickRetries++ == 0 && !m_session->altNick.isEmpty()
                             && m_session->altNick.compare(m_session->nick, Qt::CaseInsensitive) != 0;
    if (alternative) {
        std::swap(m_session->nick, m_session->altNick);
    } else {
        const QString base = m_session->configuredNick.isEmpty() ? QStringLiteral("guest") : m_session->configuredNick;
        m_session->nick = base + QString::number(QRandomGenerator::global()->bounded(100, 1000));
    }
    SendAutomatic(QStringLiteral("NICK :") + m_session->nick + QStringLiteral("\r\n"));
}

void ClientManager::handleConnectFailed(const QString &szReason)
{
    const QString server = m_session->irc ? m_session->irc->property("ServerName").toString() : m_session->serverName;
    AppendLine(consoleOutput(), QStringLiteral("Could not connect to %1: %2").arg(server, szReason), ErrorColour);
}

void ClientManager::handlePrivateMessage(const IrcMessageEvent &event)
{
    const QString &nick = event.sender.nick;
    if (!m_ircv3->takeLiveLine(nick, nick, event))
        return;   // history showed it already
    if (m_scripts)
        m_scripts->onPrivateMessage(nick, event.text);
    showPrivateLine(nick, lineTheme().format(LineEvent::Message, {.nick = nick, .text = event.text}), CLR_MESSAGE);
}

bool ClientManager::takePrivateLine(const QString &nick)
{
    const QString key = nick.toLower();
    NetworkSession::SenderRate &rate = m_session->privateRates[key];
    if (rate.windowEnds.hasExpired()) {
        showFoldedLines(m_session, key);
        rate = {QDeadlineTimer(PrivateRateIntervalMs), 0, 0};
    }
    if (++rate.lines <= PrivateLinesPerInterval)
        return true;
    // The first folded line of the interval: its note comes when the interval ends, even
    // if the sender says nothing more.
    if (rate.folded++ == 0) {
        QTimer::singleShot(rate.windowEnds.remainingTime() + 1, m_session,
                           [this, session = QPointer<NetworkSession>(m_session), key] {
                               if (session)
                                   showFoldedLines(session, key);
                           });
    }
    return false;
}

void ClientManager::showFoldedLines(NetworkSession *session, const QString &nick)
{
    auto rate = session->privateRates.find(nick);
    if (rate == session->privateRates.end() || rate->folded == 0)
        return;
    const int folded = std::exchange(rate->folded, 0);
    SessionScope scope(*this, session);
    WindowView *window = session->messWins->find(nick);
    AppendLine(window ? window->output() : consoleOutput(),
               QStringLiteral("%1 more lines from %2 (too fast to show)").arg(folded).arg(nick), CLR_NOTICE);
    if (rate->windowEnds.hasExpired())
        session->privateRates.erase(rate);
}

void ClientManager::showPrivateLine(const QString &nick, const ThemedLine &line, int colour)
{
    if (!takePrivateLine(nick))
        return;
    WindowView *window = m_session->messWins->find(nick);
    if (!window && m_session->messWins->size() < MaxSenderWindows && m_newPrivateWindows.tryTake()) {
        m_privateWindowsLimited = false;
        window = OpenMessageWindow(nick, true);   // never takes the focus from what the user types in
    }
    if (window) {
        AppendLine(window->output(), line, colour, Activity::Message);
        return;
    }
    if (!m_privateWindowsLimited) {
        m_privateWindowsLimited = true;
        AppendLine(consoleOutput(), QStringLiteral("Too many new private senders: their messages are shown here, "
                                                   "marked (private), until the flood eases"), ErrorColour);
    }
    // Marked before the nick: the line keeps no nick column.
    AppendLine(consoleOutput(), QStringLiteral("(private) ") + line.text, colour, Activity::Message);
}

void ClientManager::handleChannelMessage(const IrcMessageEvent &event)
{
    const QString &sender = event.sender.nick, &channel = event.target, &message = event.text;
    // A channel without a window (never joined, or kicked) shows nothing and marks no tab.
    ChannelView *window = channelWindow(channel);
    if (!m_ircv3->takeChannelLine(channel, sender, event, window))
        return;   // history showed it already
    const bool highlighted = isHighlight(message);
    const bool action = message.startsWith(ActionMarker);
    ThemedLine line;
    int colour = CLR_MESSAGE;
    if (action) {
        // "\1ACTION text\1": the text after ACTION and its blank, without the closing marker.
        QString text = message.mid(7);
        if (text.endsWith(CtcpMarker))
            text.chop(1);
        if (text.startsWith(u' '))
            text.remove(0, 1);
        line = lineTheme().format(LineEvent::Action, {.nick = sender, .text = text});
        colour = CLR_ACTION;
    } else {
        line = lineTheme().format(LineEvent::Message, {.nick = sender, .text = message});
        colour = highlighted ? CLR_HIGHLIGHT : CLR_MESSAGE;
    }
    if (window) {
        m_session->recentSpeakers.spoke(channel, sender);
        AppendLine(window->output(), line, colour, highlighted ? Activity::Highlight : Activity::Message);
    }
    if (window && highlighted) {
        m_windows->playSound(QDir(m_programDirectory).filePath(QStringLiteral("tarv2.wav")));
        Q_EMIT onHighLightEvent(channel);
    }
    if (m_scripts)
        m_scripts->onChannelMessage(sender, channel, message);
}

bool ClientManager::isHighlight(const QString &message) const
{
    HighlightMatcher &matcher = m_session->highlight;
    if (!matcher.isFor(HighLight, m_session->nick))
        matcher = HighlightMatcher(HighLight, m_session->nick);
    return matcher.matches(message);
}

// A notice to a channel goes to that channel's window; others to the console.
void ClientManager::handleNoticeTo(const IrcMessageEvent &event)
{
    const QString &sender = event.sender.nick, &target = event.target, &message = event.text;
    if (m_scripts)
        m_scripts->onNotice(sender, target, message);
    if (ChannelView *window = IsChannelName(target) ? channelWindow(target) : nullptr) {
        if (!m_ircv3->takeLiveLine(target, sender, event))
            return;   // history showed it already
        appendEvent(window->output(), LineEvent::ChannelNotice, {.nick = sender, .text = message, .channel = target},
                    CLR_NOTICE, Activity::Message);
        return;
    }
    handleNotice(sender, message);
}

void ClientManager::handleNotice(const QString &sender, const QString &message)
{
    if (showPingReply(sender, message))
        return;
    appendEvent(consoleOutput(), LineEvent::Notice, {.nick = sender, .text = message}, CLR_NOTICE);
}

void ClientManager::handleInvite(const IrcInviteEvent &event)
{
    appendEvent(consoleOutput(), LineEvent::Invite, {.nick = event.sender.nick, .channel = event.target}, CLR_NOTICE);
}

void ClientManager::handleTopicChanged(const IrcTopicEvent &event)
{
    const QString &topic = event.text, &channel = event.target, &nick = event.sender.nick;
    if (m_scripts)
        m_scripts->onTopic(channel, nick, topic);
    ChannelView *window = channelWindow(channel);
    if (!window)
        return;
    window->setCaption(QStringLiteral("[") + channel + QStringLiteral("] ") + topic);
    window->setTopic(topic);
    appendEvent(window->output(), LineEvent::TopicChange, {.nick = nick, .text = topic, .channel = channel}, CLR_MODE);
}

void ClientManager::handleMonitorChange(const QStringList &nicks, bool online)
{
    for (const QString &nick : nicks) {
        m_session->monitoredOnline.removeIf([&](const QString &known) { return known.compare(nick, Qt::CaseInsensitive) == 0; });
        if (online)
            m_session->monitoredOnline.append(nick);
    }
    handleNotifyReply(m_session->monitoredOnline.join(u' '));
}

void ClientManager::handleNotifyReply(const QString &nicks)
{
    Q_EMIT onUpdateNotifyWindow(nicks);
    if (m_scripts)
        m_scripts->onNotifyList(nicks);
}
