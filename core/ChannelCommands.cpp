// Actions of the commands about one channel: part, kick, ban, member modes, invite, names.
// Each takes a leading channel when typed, else the channel of the window it was typed in.

#include "core/ClientManager.h"

#include "core/CommandTable.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"
#include "protocol/IrcMask.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");
constexpr int ModesPerLine = 3;   // what every server accepts in one MODE line
constexpr int NamesAnswerMs = 10000;

// A typed word that names a channel: "#" or "&" first. A "+" or "!" word is taken for a nick,
// as the nick list writes a voiced member ("+alice").
bool IsTypedChannel(const QString &word)
{
    return word.size() > 1 && (word.front() == QLatin1Char('#') || word.front() == QLatin1Char('&'));
}

std::pair<QString, QString> SplitFirst(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    return blank < 0 ? std::pair{trimmed, QString()} : std::pair{trimmed.left(blank), trimmed.mid(blank + 1)};
}

} // namespace

std::optional<ClientManager::ChannelAndRest> ClientManager::channelAndRest(const CommandArgs &args) const
{
    const auto [first, remainder] = SplitFirst(args.rest);
    if (IsTypedChannel(first))
        return ChannelAndRest{first, remainder};
    if (IsTypedChannel(args.target))
        return ChannelAndRest{args.target, args.rest.trimmed()};
    return std::nullopt;
}

QString ClientManager::bareNick(const QString &nick) const
{
    // The server's own rank symbols and the usual ones: no nick begins with any of them.
    const QString symbols = (m_session->irc ? m_session->irc->prefixSymbols() : QString()) + QStringLiteral("~&@%+");
    qsizetype start = 0;
    while (start < nick.size() && symbols.contains(nick.at(start)))
        ++start;
    return nick.mid(start);
}

bool ClientManager::cmdPart(const CommandArgs &args)
{
    const std::optional<ChannelAndRest> part = channelAndRest(args);
    if (!part)
        return false;
    Send(QStringLiteral("PART ") + part->channel + (part->rest.isEmpty() ? QString() : QStringLiteral(" :") + part->rest)
         + CrLf);
    m_session->forgetJoined(part->channel);
    // The window goes without its own close handling, which would send a second PART.
    if (WindowView *window = m_session->chanWins->find(part->channel)) {
        const QString key = window->tag();
        m_session->chanWins->remove(part->channel);
        Q_EMIT onKillChannelWindow(key);
        window->closeWindow();
    }
    return true;
}

bool ClientManager::cmdKick(const CommandArgs &args)
{
    const std::optional<ChannelAndRest> kick = channelAndRest(args);
    if (!kick)
        return false;
    const auto [typedNick, reason] = SplitFirst(kick->rest);
    const QString nick = bareNick(typedNick);
    if (nick.isEmpty())
        return false;
    Send(QStringLiteral("KICK ") + kick->channel + QLatin1Char(' ') + nick
         + (reason.isEmpty() ? QString() : QStringLiteral(" :") + reason) + CrLf);
    return true;
}

bool ClientManager::cmdBan(const CommandArgs &args) { return setBan(args, QLatin1Char('+')); }
bool ClientManager::cmdUnban(const CommandArgs &args) { return setBan(args, QLatin1Char('-')); }

// A nick is banned by its host when the session has seen it ("*!*@host"), else by its nick.
bool ClientManager::setBan(const CommandArgs &args, QChar sign)
{
    const std::optional<ChannelAndRest> ban = channelAndRest(args);
    if (!ban)
        return false;
    const QString typed = SplitFirst(ban->rest).first;
    if (typed.isEmpty())
        return false;
    QString mask;
    if (typed.contains(QLatin1Char('!')) || typed.contains(QLatin1Char('@')) || typed.contains(QLatin1Char('*'))) {
        mask = IrcMask::normalised(typed);
    } else {
        const QString nick = bareNick(typed);
        const QString userHost = m_session->irc ? m_session->irc->userHostOf(nick) : QString();
        const qsizetype at = userHost.indexOf(QLatin1Char('@'));
        mask = at >= 0 ? QStringLiteral("*!*@") + userHost.mid(at + 1) : IrcMask::normalised(nick);
    }
    if (mask.isEmpty())
        return false;
    Send(QStringLiteral("MODE ") + ban->channel + QLatin1Char(' ') + sign + QStringLiteral("b ") + mask + CrLf);
    return true;
}

bool ClientManager::cmdOp(const CommandArgs &args) { return setMemberModes(args, QStringLiteral("+o")); }
bool ClientManager::cmdDeop(const CommandArgs &args) { return setMemberModes(args, QStringLiteral("-o")); }
bool ClientManager::cmdVoice(const CommandArgs &args) { return setMemberModes(args, QStringLiteral("+v")); }
bool ClientManager::cmdDevoice(const CommandArgs &args) { return setMemberModes(args, QStringLiteral("-v")); }

// "+o" for each nick, a few nicks per MODE line.
bool ClientManager::setMemberModes(const CommandArgs &args, const QString &modeChange)
{
    const std::optional<ChannelAndRest> change = channelAndRest(args);
    if (!change)
        return false;
    QStringList nicks;
    for (const QString &typed : change->rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (const QString nick = bareNick(typed); !nick.isEmpty())
            nicks.append(nick);
    }
    if (nicks.isEmpty())
        return false;
    for (qsizetype i = 0; i < nicks.size(); i += ModesPerLine) {
        const QStringList some = nicks.mid(i, ModesPerLine);
        Send(QStringLiteral("MODE ") + change->channel + QLatin1Char(' ') + modeChange.front()
             + QString(modeChange.back()).repeated(some.size()) + QLatin1Char(' ') + some.join(QLatin1Char(' ')) + CrLf);
    }
    return true;
}

bool ClientManager::cmdInvite(const CommandArgs &args)
{
    const auto [typedNick, rest] = SplitFirst(args.rest);
    const QString nick = bareNick(typedNick);
    const QString typedChannel = SplitFirst(rest).first;
    const QString channel = IsTypedChannel(typedChannel) ? typedChannel
                            : IsTypedChannel(args.target) && typedChannel.isEmpty() ? args.target
                                                                                   : QString();
    if (nick.isEmpty() || channel.isEmpty())
        return false;
    Send(QStringLiteral("INVITE ") + nick + QLatin1Char(' ') + channel + CrLf);
    return true;
}

bool ClientManager::cmdNames(const CommandArgs &args)
{
    const std::optional<ChannelAndRest> names = channelAndRest(args);
    if (!names)
        return false;
    // The server's answer may come in several lines: those of the next seconds are shown.
    m_session->namesAsked.insert(names->channel.toLower(), QDeadlineTimer(NamesAnswerMs));
    Send(QStringLiteral("NAMES ") + names->channel + CrLf);
    return true;
}
