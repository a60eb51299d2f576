// Channel membership and modes: the nick lists of the channel windows, joins, parts, quits,
// kicks, nick changes and the operator and voice modes.

#include "core/ClientManager.h"

#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "text/Common.h"

#include <algorithm>

namespace {

const QString Blank = QStringLiteral(" ");

// The nick without its status prefix ("@" operator, "+" voiced, and the "%", "&", "~" of
// servers with more member ranks).
QString BareNick(const QString &nick)
{
    if (!nick.isEmpty() && QStringLiteral("@+%&~").contains(nick.front()))
        return nick.mid(1);
    return nick;
}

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
    if (m_irc)
        m_irc->cancelAutomatic(QStringLiteral("NAMES ") + szChan);
    ChannelView *window = channelWindow(szChan);
    NickListView *list = window ? window->nickList() : nullptr;
    if (!list)
        return;
    for (const QString &nick : szNicks.split(Blank, Qt::SkipEmptyParts)) {
        const QString bare = BareNick(nick);
        if (!bare.isEmpty() && !list->has(bare))
            list->insertFirst(bare, nick);
    }
}

void ClientManager::handleJoin(const QString &szNick, const QString &szChan)
{
    if (IsOwnNick(szNick, NickName)) {
        if (!IsChannelName(szChan))
            return;   // no window for what no channel can be called
        // A join for a window already open (the server repeating itself) asks for nothing.
        if (!channelWindow(szChan) && OpenChannelWindow(szChan))
            SendAutomatic(QStringLiteral("NAMES ") + szChan + QStringLiteral("\r\n"));
    } else if (ChannelView *window = channelWindow(szChan)) {
        if (!window->nickList()->has(szNick))
            window->nickList()->insertFirst(szNick, szNick);
        AppendLine(window->output(), QStringLiteral("*** ") + szNick + QStringLiteral(" just joined this channel!"),
                   CLR_JOIN);
    }
    if (m_scripts)
        m_scripts->onChannelJoin(szChan, szNick);
}

void ClientManager::handlePart(const QString &szNick, const QString &szChan)
{
    if (!IsOwnNick(szNick, NickName)) {
        if (ChannelView *window = channelWindow(szChan)) {
            window->nickList()->remove(szNick);
            AppendLine(window->output(), QStringLiteral("*** ") + szNick + QStringLiteral(" just left this channel!"),
                       CLR_PART);
        }
    }
    if (m_scripts)
        m_scripts->onChannelPart(szChan, szNick);
}

void ClientManager::handleQuit(const QString &szNick)
{
    AppendLine(consoleOutput(), QStringLiteral("*** ") + szNick + QStringLiteral(" just quit irc!"), CLR_PART);
    for (int i = 0; i < m_chanWins->size(); ++i) {
        if (auto *window = dynamic_cast<ChannelView *>(m_chanWins->at(i)))
            window->nickList()->remove(szNick);
    }
}

void ClientManager::handleKick(const QString &szNick, const QString &szChan, const QString &szKicker,
                                       const QString &szComments)
{
    ChannelView *window = channelWindow(szChan);
    if (!window)
        return;
    AppendLine(window->output(), QStringLiteral("*** ") + szNick + QStringLiteral(" was kicked by ") + szKicker
                                     + QStringLiteral(" (") + szComments + QStringLiteral(")"), CLR_KICK);
    window->nickList()->remove(szNick);
    if (!IsOwnNick(szNick.trimmed(), NickName))
        return;
    // Out of ChanWins first, so that its close handling parts nothing: the user has left.
    // Then the window is closed for good, not kept hidden: a join opens a new one.
    window->hideWindow();
    m_chanWins->remove(szChan);
    Q_EMIT onKillChannelWindow(szChan);
    window->closeWindow();
}

void ClientManager::handleNickChanged(const QString &szOriginalNick, const QString &szNewNick)
{
    AppendLine(consoleOutput(), QStringLiteral("*** ") + szOriginalNick + QStringLiteral(" is now known as ")
                                    + szNewNick + QStringLiteral("!"), CLR_NOTICE);
    if (IsOwnNick(szOriginalNick, NickName)) {
        AltNickName = szOriginalNick;
        NickName = szNewNick;
    }
    for (int i = 0; i < m_chanWins->size(); ++i) {
        auto *window = dynamic_cast<ChannelView *>(m_chanWins->at(i));
        NickListView *list = window ? window->nickList() : nullptr;
        if (!list || !list->has(szOriginalNick))
            continue;
        const QString text = list->text(szOriginalNick);
        const QString prefix = text.size() == szOriginalNick.size() + 1 ? text.left(1) : QString();
        list->remove(szOriginalNick);
        list->insertFirst(szNewNick, prefix + szNewNick);
    }
}

void ClientManager::handleChannelMode(const QString &szSetter, const QString &szChan, const QString &szMode,
                                       const QString &szParams)
{
    AppendLine(consoleOutput(), QStringLiteral("*** ") + szSetter + QStringLiteral(" set ") + szMode + Blank + szParams
                                    + QStringLiteral(" on ") + szChan, CLR_MODE);
    ChannelView *window = channelWindow(szChan);
    if (!window || szMode.isEmpty())
        return;
    NickListView *list = window->nickList();
    const bool adding = szMode.front() == QLatin1Char('+');
    // Every letter takes the next parameter; when they run out, the last one again.
    QString params = szParams;
    for (const QChar letter : szMode.mid(1)) {
        const QString param = PopToken(params, Blank);
        const QChar mode = letter.toUpper();
        if (mode == QLatin1Char('O'))
            list->setText(param, adding ? QStringLiteral("@") + param : param);
        else if (mode == QLatin1Char('V'))
            list->setText(param, adding ? QStringLiteral("+") + param : param);
    }
}
