// Channel membership and modes: the nick lists of the channel windows, joins, parts, quits,
// kicks, nick changes and the operator and voice modes.

#include "core/ClientManager.h"

#include "core/ChannelNames.h"
#include "core/Ircv3Events.h"
#include "core/MemberTooltips.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "text/Common.h"
#include "text/MemberPrefixes.h"


namespace {

const QString Blank = QStringLiteral(" ");
constexpr int ErrorColour = 4;   // red

bool IsOwnNick(const QString &nick, const QString &ownNick)
{
    return nick.compare(ownNick, Qt::CaseInsensitive) == 0;
}

} // namespace

// Merges one batch of names into the channel's nick list. It only adds, so it can run several
// times for one long list, and a member who already has a row keeps it as it is.
void ClientManager::handleNamesList(const QString &channel, const QString &nicks)
{
    // The list this join's request would ask for is here: the request need not go.
    if (m_session->irc)
        m_session->irc->cancelAutomatic(QStringLiteral("NAMES ") + channel);
    ChannelView *window = channelWindow(channel);
    // Asked for with "/names": the members are also written out, in the channel or the console.
    const auto asked = m_session->namesAsked.constFind(channel.toLower());
    // A request that has not expired stays recorded, so further batches of the same list are
    // written out as well. An expired one is dropped when the next names arrive; `asked` must not
    // be used after that removal.
    if (asked != m_session->namesAsked.cend()) {
        if (asked->hasExpired())
            m_session->namesAsked.remove(channel.toLower());
        else
            appendEvent(window ? window->output() : consoleOutput(), LineEvent::Names,
                        {.text = nicks, .channel = channel}, CLR_NOTICE);
    }
    NickListView *list = window ? window->nickList() : nullptr;
    if (!list)
        return;
    for (const QString &nick : nicks.split(Blank, Qt::SkipEmptyParts)) {
        const QString bare = bareNick(nick);
        // The bare nick is the row's key, while the second argument keeps the prefixes the server
        // sent, such as "@alice".
        if (!bare.isEmpty() && !list->has(bare))
            list->insertFirst(bare, nick);
    }
}

// Our own join records the channel and opens its window; anyone else's adds a row and a line to a
// window that is already open. Scripts are told last, and the early returns mean they hear nothing
// of an own join that ends without a window.
void ClientManager::handleJoin(const IrcJoinEvent &event)
{
    const QString &nick = event.sender.nick, &channel = event.target;
    if (IsOwnNick(nick, m_session->nick)) {
        if (!IsChannelName(channel))
            return;   // no window for what no channel can be called
        // Recorded before a window is tried, so a channel past the window limit still counts as
        // joined. handleKick undoes this with forgetJoined.
        m_session->rememberJoined(channel, QString());
        // A join for a window already open (the server repeating itself) asks for nothing.
        if (!channelWindow(channel) && !openJoinedChannel(channel))
            return;
    } else if (ChannelView *window = channelWindow(channel)) {
        // A names list may have brought this nick already, and a second row must not appear.
        if (!window->nickList()->has(nick))
            window->nickList()->insertFirst(nick, nick);
        const QString userHost = m_session->irc ? m_session->irc->userHostOf(nick) : QString();
        appendEvent(window->output(), LineEvent::Join, {.nick = nick, .channel = channel, .userHost = userHost},
                    CLR_JOIN);
    }
    if (m_scripts)
        m_scripts->onChannelJoin(channel, nick);
}

// The window of a channel just joined, and the request for its names list; past the bound of
// channel windows none, with one console line.
bool ClientManager::openJoinedChannel(const QString &channel)
{
    if (m_session->chanWins->size() >= MaxChannelWindows) {
        if (!m_channelWindowsLimited)
            AppendLine(consoleOutput(), QStringLiteral("Joined %1 and further channels without a window: %2 channel "
                                                       "windows are open").arg(channel).arg(MaxChannelWindows), CLR_KICK);
        m_channelWindowsLimited = true;
        return false;
    }
    // There is room again, so the console line becomes due once more the next time the limit is
    // reached.
    m_channelWindowsLimited = false;
    ChannelView *window = OpenChannelWindow(channel);
    if (!window)
        return false;
    if (NickListView *members = window->nickList()) {
        // The rank order is set before the NAMES request below goes out, so the reply finds it in
        // place.
        members->setPrefixOrder(rankOrder());
        if (MemberTooltips *tooltips = members->memberTooltips())
            tooltips->setMemberTooltipSource(m_ircv3->memberTooltipSource());
    }
    appendEvent(window->output(), LineEvent::NowTalking, {.channel = channel}, CLR_JOIN);
    // Each channel waits in this list at most once, under its lower-cased name.
    if (!m_session->countsDue.contains(channel.toLower()))
        m_session->countsDue.append(channel.toLower());
    // If a names list for the channel comes in before this request has left, handleNamesList
    // cancels it by the same text without the line ending.
    SendAutomatic(QStringLiteral("NAMES ") + channel + QStringLiteral("\r\n"));
    return true;
}

// Another user's part removes the row and writes a line. Our own changes no window here; only the
// scripts are told of it.
void ClientManager::handlePart(const IrcPartEvent &event)
{
    const QString &nick = event.sender.nick, &channel = event.target, &reason = event.text;
    if (!IsOwnNick(nick, m_session->nick)) {
        if (ChannelView *window = channelWindow(channel)) {
            window->nickList()->remove(nick);
            appendEvent(window->output(), LineEvent::Part, {.nick = nick, .channel = channel, .reason = reason},
                        CLR_PART);
        }
    }
    if (m_scripts)
        m_scripts->onChannelPart(channel, nick);
}

void ClientManager::handleQuit(const IrcQuitEvent &event)
{
    const QString &nick = event.sender.nick, &reason = event.text;
    // Scripts hear of the quit while the nick still has its rows, unlike in handlePart, where they
    // are told last.
    if (m_scripts)
        m_scripts->onQuit(nick, reason);
    // Formatted once, because the same line goes to the console and to each channel window that
    // lists the nick.
    const ThemedLine line = lineTheme().format(LineEvent::Quit, {.nick = nick, .reason = reason});
    AppendLine(consoleOutput(), line, CLR_PART);
    for (int i = 0; i < m_session->chanWins->size(); ++i) {
        auto *window = dynamic_cast<ChannelView *>(m_session->chanWins->at(i));
        if (!window || !window->nickList()->has(nick))
            continue;
        window->nickList()->remove(nick);
        AppendLine(window->output(), line, CLR_PART);
    }
}

namespace {
// "alice, bob, carol and 37 more": a few names, then the count of the rest.
QString FewNames(QStringList nicks)
{
    constexpr qsizetype Shown = 10;
    nicks.removeDuplicates();
    // Counted after duplicates are gone: 12 different nicks give ten names "and 2 more", while ten
    // or fewer are listed in full.
    const qsizetype more = nicks.size() - Shown;
    QString text = nicks.mid(0, Shown).join(QStringLiteral(", "));
    if (more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}
} // namespace

// Writes a single line per affected channel instead of a quit line for each nick. A channel that
// lists none of the nicks gets no line.
void ClientManager::handleNetsplit(const QString &server1, const QString &server2, const QStringList &nicks)
{
    for (WindowView *view : m_session->chanWins->windows()) {
        auto *window = dynamic_cast<ChannelView *>(view);
        NickListView *list = window ? window->nickList() : nullptr;
        if (!list)
            continue;
        QStringList gone;
        for (const QString &nick : nicks) {
            // Only nicks with a row here count for this channel. Since the row goes at once, a
            // nick repeated in the input is not counted again.
            if (list->has(nick)) {
                list->remove(nick);
                gone.append(nick);
            }
        }
        if (!gone.isEmpty())
            appendEvent(window->output(), LineEvent::Netsplit,
                        {.text = QStringLiteral("%1 \u2194 %2, %3 quits: %4")
                                     .arg(server1, server2).arg(gone.size()).arg(FewNames(gone))},
                        CLR_PART);
    }
    // Scripts still get one quit per nick, whether or not it was in an open window, with both
    // server names as the reason, the usual form of a netsplit quit message.
    if (m_scripts)
        for (const QString &nick : nicks)
            m_scripts->onQuit(nick, server1 + u' ' + server2);
}

// The two lists run in parallel: nicks[i] came back to channels[i], and a nick in several channels
// appears once for each. Nicks a, b, a with channels #x, #x, #y put a and b in #x and a in #y.
// Entries beyond the shorter list are ignored.
void ClientManager::handleNetjoin(const QString &server1, const QString &server2, const QStringList &nicks,
                                  const QStringList &channels)
{
    QHash<QString, QStringList> joinedPerChannel;
    // A QHash has no dependable order, so this list keeps the channels in the order they were
    // first met, in their first spelling.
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
        // A nick that already has a row gets no second one, yet the line below still names it.
        for (const QString &nick : back)
            if (!window->nickList()->has(nick))
                window->nickList()->insertFirst(nick, nick);
        appendEvent(window->output(), LineEvent::NetsplitOver,
                    {.text = QStringLiteral("%1 \u2194 %2, %3 back: %4")
                                 .arg(server1, server2).arg(back.size()).arg(FewNames(back))},
                    CLR_JOIN);
    }
}

// Built anew on each call, so it follows what the engine currently reports; without an engine the
// default ranks apply.
MemberPrefixes ClientManager::rankOrder() const
{
    return m_session->irc ? MemberPrefixes(m_session->irc->prefixModes(), m_session->irc->prefixSymbols())
                          : MemberPrefixes();
}

// The topic bar can be edited when the user may set the topic: on a +t channel a half-operator
// or more, else anyone.
void ClientManager::updateTopicEditable(const QString &channel)
{
    ChannelView *window = channelWindow(channel);
    if (!window || !window->nickList())
        return;
    // The answer depends on our own rank and on the channel's modes, so this has to run again
    // after either changes.
    const MemberPrefixes ranks = rankOrder();
    const QString own = window->nickList()->prefixes(m_session->nick, ranks);
    window->setTopicEditable(m_session->connected
                             && ranks.maySetTopic(own, m_session->channelModes.value(channel.toLower())));
}

void ClientManager::handleKick(const IrcKickEvent &event)
{
    const QString &nick = event.kicked, &channel = event.target, &kicker = event.sender.nick, &comment = event.text;
    // Told before the window is looked up, so scripts also hear of kicks in a channel that has no
    // window.
    if (m_scripts)
        m_scripts->onKick(channel, nick, kicker, comment);
    ChannelView *window = channelWindow(channel);
    if (!window)
        return;
    appendEvent(window->output(), LineEvent::Kick,
                {.nick = kicker, .channel = channel, .other = nick, .reason = comment}, CLR_KICK);
    window->nickList()->remove(nick);
    if (!IsOwnNick(nick.trimmed(), m_session->nick))
        return;
    // The channel window is about to close together with the kick line just written, so the
    // console gets a notice that stays.
    appendEvent(consoleOutput(), LineEvent::Kicked, {.nick = kicker, .channel = channel, .reason = comment},
                ErrorColour);
    // Out of ChanWins first, so that its close handling parts nothing: the user has left.
    // Then the window is closed for good, not kept hidden: a join opens a new one.
    window->hideWindow();
    m_session->forgetJoined(channel);
    m_session->chanWins->remove(channel);
    // Listeners are told while the window object still exists. Closing it comes after that, and
    // `window` is not used again.
    Q_EMIT onKillChannelWindow(channel);
    window->closeWindow();
    if (m_session->irc)
        m_session->irc->endSliceAfterThisLine();
}

void ClientManager::handleNickChanged(const IrcNickEvent &event)
{
    const QString &oldNick = event.sender.nick, &newNick = event.newNick;
    if (m_scripts)
        m_scripts->onNickChange(oldNick, newNick);
    const ThemedLine line = lineTheme().format(LineEvent::NickChange, {.nick = oldNick, .other = newNick});
    AppendLine(consoleOutput(), line, CLR_NOTICE);
    // The other handlers compare against the session's nick to recognise our own events. If it did
    // not follow here, our next join, part or kick would be taken for somebody else's.
    if (IsOwnNick(oldNick, m_session->nick)) {
        m_session->altNick = oldNick;
        m_session->nick = newNick;
    }
    for (int i = 0; i < m_session->chanWins->size(); ++i) {
        auto *window = dynamic_cast<ChannelView *>(m_session->chanWins->at(i));
        NickListView *list = window ? window->nickList() : nullptr;
        if (!list || !list->has(oldNick))
            continue;
        // Has to be read before the row is removed, as the prefixes go with it. When alice with
        // "@+" becomes bob, the new row has the key "bob" and the text "@+bob".
        const QString prefix = list->prefixes(oldNick, rankOrder());
        list->remove(oldNick);
        list->insertFirst(newNick, prefix + newNick);
        AppendLine(window->output(), line, CLR_NOTICE);
    }
    // Runs whether or not a channel is shared with the nick, since a private conversation does not
    // depend on one.
    followNickInPrivateWindow(oldNick, newNick, line);
}

void ClientManager::followNickInPrivateWindow(const QString &oldNick, const QString &newNick, const ThemedLine &line)
{
    WindowView *window = m_session->messWins->find(oldNick);
    // A window already open for the new nick keeps the conversation with it; this one stays as it is.
    if (!window || !m_session->messWins->rename(oldNick, newNick))
        return;
    // The registry key, the tag and the caption move together. When rename refuses, the function
    // has already returned, so tag and caption stay and no line is written.
    window->setTag(newNick);
    window->setCaption(newNick);   // what the window's lines are sent to
    AppendLine(window->output(), line, CLR_NOTICE);
}

// Writes the change into each channel window that lists the nick. The rows stay untouched, as they
// are keyed by nick and not by host.
void ClientManager::handleHostChanged(const IrcHostEvent &event)
{
    const QString &nick = event.sender.nick;
    const ThemedLine line =
        lineTheme().format(LineEvent::HostChange, {.nick = nick, .userHost = event.newUser + u'@' + event.newHost});
    for (WindowView *view : m_session->chanWins->windows()) {
        auto *window = dynamic_cast<ChannelView *>(view);
        if (window && window->nickList() && window->nickList()->has(nick))
            AppendLine(window->output(), line, CLR_NOTICE);
    }
}

// Goes through the change twice: first to hand the parameters to their letters and update member
// ranks, then to bring the channel's own mode letters up to date. Scripts and the console get the
// change even when the channel has no window.
void ClientManager::handleChannelMode(const IrcModeEvent &event)
{
    const QString &setter = event.sender.nick, &channel = event.target, &change = event.modes, &arguments = event.params;
    if (m_scripts)
        m_scripts->onMode(channel, setter, arguments.isEmpty() ? change : change + Blank + arguments);
    const LineFields fields{.nick = setter, .text = change, .channel = channel, .other = arguments};
    appendEvent(consoleOutput(), LineEvent::ModeElsewhere, fields, CLR_MODE);
    ChannelView *window = channelWindow(channel);
    if (!window || change.isEmpty())
        return;
    appendEvent(window->output(), LineEvent::Mode, fields, CLR_MODE);
    NickListView *list = window->nickList();
    // Member ranks as the server names them ("ov" / "@+" by default), highest first.
    const QString rankModes = m_session->irc ? m_session->irc->prefixModes() : QStringLiteral("ov");
    const QString rankSymbols = m_session->irc ? m_session->irc->prefixSymbols() : QStringLiteral("@+");
    // Letters that come before any sign count as being set.
    QChar sign = QLatin1Char('+');
    QStringList params = arguments.split(Blank, Qt::SkipEmptyParts);
    for (const QChar letter : change) {
        if (letter == QLatin1Char('+') || letter == QLatin1Char('-')) {
            sign = letter;
            continue;
        }
        // Only the letters that take a parameter (by the server's 005 features) consume one.
        const bool takesParameter = m_session->irc ? m_session->irc->takesModeArgument(letter, sign)
                                          : (rankModes.contains(letter) || QStringLiteral("beIk").contains(letter)
                                             || (sign == QLatin1Char('+') && letter == QLatin1Char('l')));
        // Taking a parameter for such a letter would shift all the later ones: in "+nov alice
        // bob", n takes nothing, o takes alice and v takes bob.
        if (!takesParameter)
            continue;
        if (params.isEmpty())
            break;
        // Taken before the letter is known to be a rank, because bans and keys use up parameters
        // too: in "+bo *!*@host alice" the mask goes to b, which leaves alice for o.
        const QString param = params.takeFirst();
        const qsizetype rank = rankModes.indexOf(letter);
        // Passes over letters that are no rank, ranks without a matching symbol, and nicks that
        // have no row here.
        if (rank < 0 || rank >= rankSymbols.size() || !list->has(param))
            continue;
        // Every status a member has is kept: taking voice from an operator leaves "@".
        list->applyMemberMode(param, sign, letter, MemberPrefixes(rankModes, rankSymbols));
    }
    // The channel's own modes above the nick list follow the change (their letters).
    QString modes = m_session->channelModes.value(channel.toLower()).section(Blank, 0, 0);
    // Only the first word of the stored modes is taken, the letters without their parameters:
    // "+ntl 50" gives "+ntl". This copy later tells whether anything changed.
    const QString before = modes;
    // The first pass left the sign at whatever came last in the change, so it starts over.
    sign = QLatin1Char('+');
    for (const QChar letter : change) {
        if (letter == QLatin1Char('+') || letter == QLatin1Char('-'))
            sign = letter;
        else if (!rankModes.contains(letter) && !QStringLiteral("beI").contains(letter)) {
            // Removed first even when being set, so that no letter appears twice. From "+nt", "-t"
            // leaves "+n" and "+n" gives "+tn".
            modes.remove(letter);
            if (sign == QLatin1Char('+'))
                modes.append(letter);
        }
    }
    // With nothing stored before, "+m" leaves just "m" at this point, and the leading plus is
    // added here.
    if (!modes.startsWith(u'+'))
        modes.remove(u'+').prepend(u'+');
    if (modes != before) {
        // A lone "+" means that no modes are left, and it is stored as an empty string.
        m_session->channelModes.insert(channel.toLower(), modes == QLatin1String("+") ? QString() : modes);
        window->setChannelModes(m_session->channelModes.value(channel.toLower()));
    }
    // Comes after both passes, because the change may have altered our own rank, the channel's +t,
    // or both.
    updateTopicEditable(channel);
}
