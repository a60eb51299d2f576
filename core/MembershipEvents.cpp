// Channel membership and modes: the nick lists of the channel windows, joins, parts, quits,
// kicks, nick changes and the operator and voice modes.

#include "core/ClientManager.h"

#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "text/Common.h"
#include "text/MemberPrefixes.h"

#include <algorithm>

namespace {

const QString Blank = QStringLiteral(" ");
constexpr int ErrorColour = 4;   // red

// A name a channel window may be opened for: a channel prefix, then no blank, comma, bell or
// other control character, and of a length servers use (they allow 50 to 200).
bool IsChannelName(const QString &name)
{
    constexpr qsizetype MaxChannelName = 200;
    if (name.size() < 2 || name.size() > MaxChannelName || !QStringLiteral("#&+!").contains(name.front()))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char(',') || c.category() == QChar::Other_Control;
    });
}

bool IsOwnNick(const QString &nick, const QString &ownNick)
{
    return nick.compare(ownNick, Qt::CaseInsensitive) == 0;
}

} // namespace

void ClientManager::handleNamesList(const QString &szChan, const QString &szNicks)
{
    // The list this join's request would ask for is here: the request need not go.
    if (m_session->irc)
        m_session->irc->cancelAutomatic(QStringLiteral("NAMES ") + szChan);
    ChannelView *window = channelWindow(szChan);
    // Asked for with "/names": the members are also written out, in the channel or the console.
    const auto asked = m_session->namesAsked.constFind(szChan.toLower());
    if (asked != m_session->namesAsked.cend()) {
        if (asked->hasExpired())
            m_session->namesAsked.remove(szChan.toLower());
        else
            appendEvent(window ? window->output() : consoleOutput(), LineEvent::Names,
                        {.text = szNicks, .channel = szChan}, CLR_NOTICE);
    }
    NickListView *list = window ? window->nickList() : nullptr;
    if (!list)
        return;
    for (const QString &nick : szNicks.split(Blank, Qt::SkipEmptyParts)) {
        const QString bare = bareNick(nick);
        if (!bare.isEmpty() && !list->has(bare))
            list->insertFirst(bare, nick);
    }
}

void ClientManager::handleJoin(const QString &szNick, const QString &szChan)
{
    if (IsOwnNick(szNick, m_session->nick)) {
        if (!IsChannelName(szChan))
            return;   // no window for what no channel can be called
        m_session->rememberJoined(szChan, QString());
        // A join for a window already open (the server repeating itself) asks for nothing.
        if (!channelWindow(szChan) && !openJoinedChannel(szChan))
            return;
    } else if (ChannelView *window = channelWindow(szChan)) {
        if (!window->nickList()->has(szNick))
            window->nickList()->insertFirst(szNick, szNick);
        const QString userHost = m_session->irc ? m_session->irc->userHostOf(szNick) : QString();
        appendEvent(window->output(), LineEvent::Join, {.nick = szNick, .channel = szChan, .userHost = userHost},
                    CLR_JOIN);
    }
    if (m_scripts)
        m_scripts->onChannelJoin(szChan, szNick);
}

// The window of a channel just joined, and the request for its names list; past the bound of
// channel windows none, with one console line.
bool ClientManager::openJoinedChannel(const QString &szChan)
{
    if (m_session->chanWins->size() >= MaxChannelWindows) {
        if (!m_channelWindowsLimited)
            AppendLine(consoleOutput(), QStringLiteral("Joined %1 and further channels without a window: %2 channel "
                                                       "windows are open").arg(szChan).arg(MaxChannelWindows), CLR_KICK);
        m_channelWindowsLimited = true;
        return false;
    }
    m_channelWindowsLimited = false;
    ChannelView *window = OpenChannelWindow(szChan);
    if (!window)
        return false;
    if (window->nickList())
        window->nickList()->setPrefixOrder(rankOrder());
    // The modern lines open the conversation; the classic ones begin with the topic.
    if (lineTheme().style() == LineTheme::Modern) {
        appendEvent(window->output(), LineEvent::NowTalking, {.channel = szChan}, CLR_JOIN);
        if (!m_session->countsDue.contains(szChan.toLower()))
            m_session->countsDue.append(szChan.toLower());
    }
    SendAutomatic(QStringLiteral("NAMES ") + szChan + QStringLiteral("\r\n"));
    return true;
}

void ClientManager::handlePart(const QString &szNick, const QString &szChan, const QString &szReason)
{
    if (!IsOwnNick(szNick, m_session->nick)) {
        if (ChannelView *window = channelWindow(szChan)) {
            window->nickList()->remove(szNick);
            appendEvent(window->output(), LineEvent::Part, {.nick = szNick, .channel = szChan, .reason = szReason},
                        CLR_PART);
        }
    }
    if (m_scripts)
        m_scripts->onChannelPart(szChan, szNick);
}

void ClientManager::handleQuit(const QString &szNick, const QString &szReason)
{
    if (m_scripts)
        m_scripts->onQuit(szNick, szReason);
    const ThemedLine line = lineTheme().format(LineEvent::Quit, {.nick = szNick, .reason = szReason});
    AppendLine(consoleOutput(), line, CLR_PART);
    for (int i = 0; i < m_session->chanWins->size(); ++i) {
        auto *window = dynamic_cast<ChannelView *>(m_session->chanWins->at(i));
        if (!window || !window->nickList()->has(szNick))
            continue;
        window->nickList()->remove(szNick);
        AppendLine(window->output(), line, CLR_PART);
    }
}

namespace {
// "alice, bob, carol and 37 more": a few names, then the count of the rest.
QString FewNames(QStringList nicks)
{
    constexpr qsizetype Shown = 10;
    nicks.removeDuplicates();
    const qsizetype more = nicks.size() - Shown;
    QString text = nicks.mid(0, Shown).join(QStringLiteral(", "));
    if (more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}
} // namespace

void ClientManager::handleNetsplit(const QString &szServer1, const QString &szServer2, const QStringList &nicks)
{
    for (WindowView *view : m_session->chanWins->windows()) {
        auto *window = dynamic_cast<ChannelView *>(view);
        NickListView *list = window ? window->nickList() : nullptr;
        if (!list)
            continue;
        QStringList gone;
        for (const QString &nick : nicks) {
            if (list->has(nick)) {
                list->remove(nick);
                gone.append(nick);
            }
        }
        if (!gone.isEmpty())
            AppendLine(window->output(), QStringLiteral("*** Netsplit: %1 \u2194 %2, %3 quits: %4")
                                             .arg(szServer1, szServer2).arg(gone.size()).arg(FewNames(gone)),
                       CLR_PART);
    }
    if (m_scripts)
        for (const QString &nick : nicks)
            m_scripts->onQuit(nick, szServer1 + u' ' + szServer2);
}

void ClientManager::handleNetjoin(const QString &szServer1, const QString &szServer2, const QStringList &nicks,
                                  const QStringList &channels)
{
    QHash<QString, QStringList> joinedPerChannel;
    QStringList order;
    for (qsizetype i = 0; i < nicks.size() && i < channels.size(); ++i) {
        const QString key = channels.at(i).toLower();
        if (!joinedPerChannel.contains(key))
            order.append(channels.at(i));
        joinedPerChannel[key].append(nicks.at(i));
    }
    for (const QString &channel : std::as_const(order)) {
        ChannelView *window = channelWindow(channel);
        if (!window || !window->nickList())
            continue;
        const QStringList back = joinedPerChannel.value(channel.toLower());
        for (const QString &nick : back)
            if (!window->nickList()->has(nick))
                window->nickList()->insertFirst(nick, nick);
        AppendLine(window->output(), QStringLiteral("*** Netsplit over: %1 \u2194 %2, %3 back: %4")
                                         .arg(szServer1, szServer2).arg(back.size()).arg(FewNames(back)),
                   CLR_JOIN);
    }
}

MemberPrefixes ClientManager::rankOrder() const
{
    return m_session->irc ? MemberPrefixes(m_session->irc->prefixModes(), m_session->irc->prefixSymbols())
                          : MemberPrefixes();
}

// The topic bar can be edited when the user may set the topic: on a +t channel a half-operator
// or more, else anyone.
void ClientManager::updateTopicEditable(const QString &szChan)
{
    ChannelView *window = channelWindow(szChan);
    if (!window || !window->nickList())
        return;
    const MemberPrefixes ranks = rankOrder();
    const QString own = window->nickList()->prefixes(m_session->nick, ranks);
    window->setTopicEditable(m_session->connected
                             && ranks.maySetTopic(own, m_session->channelModes.value(szChan.toLower())));
}

void ClientManager::handleKick(const QString &szNick, const QString &szChan, const QString &szKicker,
                                       const QString &szComments)
{
    if (m_scripts)
        m_scripts->onKick(szChan, szNick, szKicker, szComments);
    ChannelView *window = channelWindow(szChan);
    if (!window)
        return;
    appendEvent(window->output(), LineEvent::Kick,
                {.nick = szKicker, .channel = szChan, .other = szNick, .reason = szComments}, CLR_KICK);
    window->nickList()->remove(szNick);
    if (!IsOwnNick(szNick.trimmed(), m_session->nick))
        return;
    appendEvent(consoleOutput(), LineEvent::Kicked, {.nick = szKicker, .channel = szChan, .reason = szComments},
                ErrorColour);
    // Out of ChanWins first, so that its close handling parts nothing: the user has left.
    // Then the window is closed for good, not kept hidden: a join opens a new one.
    window->hideWindow();
    m_session->forgetJoined(szChan);
    m_session->chanWins->remove(szChan);
    Q_EMIT onKillChannelWindow(szChan);
    window->closeWindow();
}

void ClientManager::handleNickChanged(const QString &szOriginalNick, const QString &szNewNick)
{
    if (m_scripts)
        m_scripts->onNickChange(szOriginalNick, szNewNick);
    const ThemedLine line = lineTheme().format(LineEvent::NickChange, {.nick = szOriginalNick, .other = szNewNick});
    AppendLine(consoleOutput(), line, CLR_NOTICE);
    if (IsOwnNick(szOriginalNick, m_session->nick)) {
        m_session->altNick = szOriginalNick;
        m_session->nick = szNewNick;
    }
    for (int i = 0; i < m_session->chanWins->size(); ++i) {
        auto *window = dynamic_cast<ChannelView *>(m_session->chanWins->at(i));
        NickListView *list = window ? window->nickList() : nullptr;
        if (!list || !list->has(szOriginalNick))
            continue;
        const QString prefix = list->prefixes(szOriginalNick, rankOrder());
        list->remove(szOriginalNick);
        list->insertFirst(szNewNick, prefix + szNewNick);
        AppendLine(window->output(), line, CLR_NOTICE);
    }
    followNickInPrivateWindow(szOriginalNick, szNewNick, line);
}

void ClientManager::followNickInPrivateWindow(const QString &oldNick, const QString &newNick, const ThemedLine &line)
{
    WindowView *window = m_session->messWins->find(oldNick);
    // A window already open for the new nick keeps the conversation with it; this one stays as it is.
    if (!window || !m_session->messWins->rename(oldNick, newNick))
        return;
    window->setTag(newNick);
    window->setCaption(newNick);   // what the window's lines are sent to
    AppendLine(window->output(), line, CLR_NOTICE);
}

void ClientManager::handleHostChanged(const QString &nick, const QString &user, const QString &host)
{
    const ThemedLine line = lineTheme().format(LineEvent::HostChange, {.nick = nick, .userHost = user + u'@' + host});
    for (WindowView *view : m_session->chanWins->windows()) {
        auto *window = dynamic_cast<ChannelView *>(view);
        if (window && window->nickList() && window->nickList()->has(nick))
            AppendLine(window->output(), line, CLR_NOTICE);
    }
}

void ClientManager::handleChannelMode(const QString &szSetter, const QString &szChan, const QString &szMode,
                                       const QString &szParams)
{
    if (m_scripts)
        m_scripts->onMode(szChan, szSetter, szParams.isEmpty() ? szMode : szMode + Blank + szParams);
    const ThemedLine line = lineTheme().format(LineEvent::Mode,
                                               {.nick = szSetter, .text = szMode, .channel = szChan, .other = szParams});
    AppendLine(consoleOutput(), line, CLR_MODE);
    ChannelView *window = channelWindow(szChan);
    if (!window || szMode.isEmpty())
        return;
    AppendLine(window->output(), line, CLR_MODE);
    NickListView *list = window->nickList();
    // Member ranks as the server names them ("ov" / "@+" by default), highest first.
    const QString rankModes = m_session->irc ? m_session->irc->prefixModes() : QStringLiteral("ov");
    const QString rankSymbols = m_session->irc ? m_session->irc->prefixSymbols() : QStringLiteral("@+");
    QChar sign = QLatin1Char('+');
    QStringList params = szParams.split(Blank, Qt::SkipEmptyParts);
    for (const QChar letter : szMode) {
        if (letter == QLatin1Char('+') || letter == QLatin1Char('-')) {
            sign = letter;
            continue;
        }
        // Only the letters that take a parameter (by the server's 005 features) consume one.
        const bool takesParameter = m_session->irc ? m_session->irc->takesModeArgument(letter, sign)
                                          : (rankModes.contains(letter) || QStringLiteral("beIk").contains(letter)
                                             || (sign == QLatin1Char('+') && letter == QLatin1Char('l')));
        if (!takesParameter)
            continue;
        if (params.isEmpty())
            break;
        const QString param = params.takeFirst();
        const qsizetype rank = rankModes.indexOf(letter);
        if (rank < 0 || rank >= rankSymbols.size() || !list->has(param))
            continue;
        // Every status a member has is kept: taking voice from an operator leaves "@".
        list->applyMemberMode(param, sign, letter, MemberPrefixes(rankModes, rankSymbols));
    }
    // The channel's own modes above the nick list follow the change (their letters).
    QString modes = m_session->channelModes.value(szChan.toLower()).section(Blank, 0, 0);
    const QString before = modes;
    sign = QLatin1Char('+');
    for (const QChar letter : szMode) {
        if (letter == QLatin1Char('+') || letter == QLatin1Char('-'))
            sign = letter;
        else if (!rankModes.contains(letter) && !QStringLiteral("beI").contains(letter)) {
            modes.remove(letter);
            if (sign == QLatin1Char('+'))
                modes.append(letter);
        }
    }
    if (!modes.startsWith(u'+'))
        modes.remove(u'+').prepend(u'+');
    if (modes != before) {
        m_session->channelModes.insert(szChan.toLower(), modes == QLatin1String("+") ? QString() : modes);
        window->setChannelModes(m_session->channelModes.value(szChan.toLower()));
    }
    updateTopicEditable(szChan);
}
