// The later IRCv3 capabilities as the windows show them: real names, invitations of others,
// accounts, replies, our messages from other clients, WHOX, typing and labelled requests.

#include "core/Ircv3Events.h"

#include "core/ClientManager.h"
#include "core/MemberTooltips.h"
#include "core/NetworkSession.h"
#include "core/SettingsNotifier.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

namespace {
constexpr int QuoteLength = 60;   // of a replied line shown above its reply
const QChar CtcpMarker(1);

bool IsChannel(const QString &target)
{
    return target.size() > 1 && QStringLiteral("#&+!").contains(target.front());
}

// "\1ACTION waves\1" as "* waves"; other text as it is.
QString Readable(const QString &text)
{
    if (text.startsWith(u"\u0001ACTION"))
        return QStringLiteral("* ") + text.mid(8).remove(CtcpMarker);
    return text;
}
} // namespace

Ircv3Events::Ircv3Events(ClientManager &client) : m_client(client)
{
    // A private window opened by the user or by a message fetches what was said before.
    connect(&client, &ClientManager::onNewMessageWindow, this, [this](const QString &nick) { fetchHistory(nick); });
    connect(SettingsNotifier::instance(), &SettingsNotifier::settingChanged, this, [this](const QString &property) {
        if (property == QLatin1String("TypingNotices") && !typingEnabled())
            stopTyping();
    });
}

// Typing notifications switched off: the others learn at once that the user stopped, and
// nobody's typing shows any more.
void Ircv3Events::stopTyping()
{
    for (NetworkSession *session : m_client.sessions()) {
        const QStringList targets = session->ircv3.typingSent.keys();
        session->ircv3.typingSent.clear();
        if (session->irc && session->connected)
            for (const QString &target : targets)
                session->irc->sendTyping(target, QStringLiteral("done"));
        session->ircv3.typing.clear();
    }
}

void Ircv3Events::attach(NetworkSession *session, IrcEngine *irc)
{
    session->ircv3.typing.clear();
    session->ircv3.typingSent.clear();
    watchTyping(session);
    // Each event is handled with its session current, after the client's own handlers.
    auto on = [this, session, irc](auto signal, auto handler) {
        connect(irc, signal, this, [this, session, handler](const auto &...args) {
            m_client.withSession(session, [&] { std::invoke(handler, this, args...); });
        });
    };
    on(&IrcEngine::onHistoryBatch, &Ircv3Events::showHistory);
    on(&IrcEngine::onEndMOTD, &Ircv3Events::askForPlayback);
    on(&IrcEngine::onNickJoin, &Ircv3Events::ownJoin);
    on(&IrcEngine::onRealNameChanged, &Ircv3Events::showRealName);
    on(&IrcEngine::onOtherInvited, &Ircv3Events::showInvite);
    on(&IrcEngine::onSelfMessage, &Ircv3Events::showSelfMessage);
    on(&IrcEngine::onTyping, &Ircv3Events::showTyping);
    connect(irc, &IrcEngine::onWhoxReply, this,
            [this, session](const QString &channel, const QString &nick, const QString &, const QString &, bool away,
                            const QString &, const QString &) {
                // The account and real name are the user table's, shown in the member's tooltip.
                m_client.withSession(session, [&] { showWhoxAway(channel, nick, away); });
            });
    connect(irc, &IrcEngine::onNickChanged, this, [session](const IrcNickEvent &change) {
        session->ircv3.typing.renamed(change.sender.nick, change.newNick);
    });
    connect(irc, &IrcEngine::onDisconnect, this, [session] { session->ircv3.typing.clear(); });
}

void Ircv3Events::watchTyping(NetworkSession *session)
{
    if (m_typingWatched.contains(session))
        return;
    m_typingWatched.insert(session);
    connect(&session->ircv3.typing, &TypingNotices::changed, this,
            [this, session](const QString &conversation) { Q_EMIT typingChanged(session, conversation); });
    connect(session, &QObject::destroyed, this, [this, session] { m_typingWatched.remove(session); });
}

bool Ircv3Events::takeLiveLine(const QString &conversation, const QString &sender, const IrcMessageEvent &message)
{
    if (!IsChannel(conversation))
        return takeLine(conversation, sender, message, m_client.session()->messWins->find(conversation));
    ChannelView *window = m_client.channelWindow(conversation);
    return takeLine(conversation, sender, message, window);
}

bool Ircv3Events::takeChannelLine(const QString &channel, const QString &sender, const IrcMessageEvent &message,
                                  ChannelView *window)
{
    if (!IsChannel(channel))
        return takeLiveLine(channel, sender, message);
    return takeLine(channel, sender, message, window);
}

bool Ircv3Events::takeLine(const QString &conversation, const QString &sender, const IrcMessageEvent &message,
                           WindowView *window)
{
    NetworkSession *session = m_client.session();
    IrcEngine *irc = session->irc.get();
    if (!irc)
        return true;
    const QString msgid = message.msgid(), &text = message.text;
    const QDateTime time = message.serverTime();
    session->ircv3.typing.spoke(sender, conversation);
    session->ircv3.noteTime(time);
    if (!session->ircv3.held.isEmpty())
        session->ircv3.held.liveMessage(conversation);
    // Only where history is fetched can a line come twice.
    const bool fetching = irc->hasCapability(QStringLiteral("draft/chathistory"))
                          || irc->hasCapability(QStringLiteral("znc.in/playback"));
    if (fetching && !session->ircv3.isNewLine(conversation, msgid, time, sender, text))
        return false;
    if (window) {
        const QString context = replyContext(message.replyTo());
        if (!context.isEmpty())
            m_client.AppendLine(window->output(), context, m_client.CLR_NOTICE, Activity::None);
    }
    if (!msgid.isEmpty())   // only a line with a msgid can be answered
        session->ircv3.keepMessage(msgid, sender + QStringLiteral(": ") + Readable(text));
    return true;
}

// "↪ alice: the line it answers" (shortened), or a plain mark when that line is not known here.
QString Ircv3Events::replyContext(const QString &msgid) const
{
    if (msgid.isEmpty())
        return QString();
    const QString arrow = QString(QChar(0x21AA));
    const QString quote = m_client.session()->ircv3.messages.value(msgid);
    if (quote.isEmpty())
        return arrow + QStringLiteral(" in reply to an earlier message");
    const QString shortened = quote.size() > QuoteLength ? quote.left(QuoteLength - 1) + QChar(0x2026) : quote;
    return arrow + QStringLiteral(" in reply to ") + shortened;
}

void Ircv3Events::showRealName(const IrcRealNameEvent &change)
{
    const QString &nick = change.sender.nick, &realName = change.text;
    const NetworkSession *session = m_client.session();
    const bool own = nick.compare(session->nick, Qt::CaseInsensitive) == 0;
    const QString line = own ? QStringLiteral("*** Your real name is now \"%1\"").arg(realName)
                             : QStringLiteral("*** %1 changed their real name to \"%2\"").arg(nick, realName);
    if (own) {
        m_client.AppendLine(m_client.consoleOutput(), line, m_client.CLR_NICK);
        return;
    }
    for (WindowView *window : session->chanWins->windows()) {
        auto *channel = dynamic_cast<ChannelView *>(window);
        if (channel && channel->nickList() && channel->nickList()->has(nick)) {
            m_client.AppendLine(window->output(), line, m_client.CLR_NICK);
        }
    }
}

void Ircv3Events::showInvite(const IrcInviteEvent &invite)
{
    const QString &inviter = invite.sender.nick, &invited = invite.invited, &channel = invite.target;
    if (ChannelView *window = m_client.channelWindow(channel))
        m_client.AppendLine(window->output(), QStringLiteral("*** %1 invited %2 to %3").arg(inviter, invited, channel),
                            m_client.CLR_NOTICE);
}

// Said from another client of ours: in the window of the channel, or of the nick it went to.
void Ircv3Events::showSelfMessage(const IrcMessageEvent &message)
{
    const QString &target = message.target, &text = message.text;
    NetworkSession *session = m_client.session();
    WindowView *window = nullptr;
    if (IsChannel(target))
        window = m_client.channelWindow(target);
    else if (!(window = session->messWins->find(target)))
        window = m_client.OpenMessageWindow(target, true);
    if (!window || !takeLiveLine(target, session->nick, message))
        return;
    if (text.startsWith(CtcpMarker + QStringLiteral("ACTION")))
        m_client.appendEvent(window->output(), LineEvent::OwnAction,
                             {.nick = session->nick, .text = text.mid(8).remove(CtcpMarker)}, m_client.CLR_ACTION);
    else if (!text.startsWith(CtcpMarker))
        m_client.appendEvent(window->output(), LineEvent::OwnMessage, {.nick = session->nick, .text = text},
                             m_client.CLR_MESSAGE);
}

void Ircv3Events::showWhoxAway(const QString &channel, const QString &nick, bool away)
{
    ChannelView *window = m_client.channelWindow(channel);
    if (!window || !window->nickList())
        return;
    window->nickList()->setAway(nick, away);
}

// A member's row tells what the session knows of them when the pointer rests on it.
MemberTooltips::Source Ircv3Events::memberTooltipSource() const
{
    return [session = QPointer<NetworkSession>(m_client.session())](const QString &nick) {
        const IrcEngine *irc = session ? session->irc.get() : nullptr;
        if (!irc)
            return QString();
        const IrcUserTable::User user = irc->users().user(nick);
        return memberTooltip(nick, user.account, user.realName);
    };
}

QString Ircv3Events::memberTooltip(const QString &nick, const QString &account, const QString &realName)
{
    QString tip = nick;
    if (!realName.isEmpty())
        tip += QStringLiteral(" (%1)").arg(realName);
    tip += account.isEmpty() ? QStringLiteral("\nNot logged in") : QStringLiteral("\nAccount: %1").arg(account);
    return tip;
}

// Our own join: the channel's history, and its members' away and account state by WHOX (a
// member's own join tells the user table their account: extended-join, account-tag).
void Ircv3Events::ownJoin(const IrcJoinEvent &join)
{
    const QString &nick = join.sender.nick, &channel = join.target;
    NetworkSession *session = m_client.session();
    if (nick.compare(session->nick, Qt::CaseInsensitive) != 0 || !m_client.channelWindow(channel))
        return;
    fetchHistory(channel);
    if (session->irc)
        session->irc->requestWhox(channel);
}

void Ircv3Events::showTyping(const IrcTypingEvent &typing)
{
    const QString &nick = typing.sender.nick;
    if (typingEnabled())
        m_client.session()->ircv3.typing.received(nick, conversationOf(typing.target, nick), typing.state);
}

QString Ircv3Events::conversationOf(const QString &target, const QString &sender) const
{
    return IsChannel(target) ? target : sender;
}

WindowView *Ircv3Events::windowOf(const QString &conversation) const
{
    if (IsChannel(conversation))
        return m_client.channelWindow(conversation);
    return m_client.session()->messWins->find(conversation);
}

bool Ircv3Events::typingEnabled() const
{
    return m_client.property("TypingNotices").toBool();
}

void Ircv3Events::inputChanged(NetworkSession *session, const QString &target, const QString &text)
{
    if (!session || !session->irc || !session->connected || !typingEnabled() || target.isEmpty())
        return;
    const QString key = target.toLower();
    // A command is not a message being typed; "/me" is.
    const bool command = text.startsWith(u'/') && !text.startsWith(QLatin1String("/me "), Qt::CaseInsensitive);
    if (text.isEmpty() || command) {
        if (session->ircv3.typingSent.take(key))
            session->irc->sendTyping(target, QStringLiteral("done"));
        return;
    }
    // The engine repeats "active" at most every few seconds, as receivers expect.
    if (session->irc->sendTyping(target, QStringLiteral("active")))
        session->ircv3.typingSent.insert(key, true);
}

// The message itself tells the others that typing ended: no "done" follows it.
void Ircv3Events::lineSent(const QString &target)
{
    m_client.session()->ircv3.typingSent.remove(target.toLower());
}

bool Ircv3Events::setRealName(const QString &realName)
{
    IrcEngine *irc = m_client.session()->irc.get();
    if (irc && irc->sendSetName(realName))
        return true;
    m_client.AppendLine(m_client.consoleOutput(),
                        QStringLiteral("The server cannot change your real name while connected (no SETNAME)"),
                        m_client.CLR_KICK);
    return false;
}

void Ircv3Events::sendLabeled(const QString &line)
{
    if (IrcEngine *irc = m_client.session()->irc.get())
        irc->sendLabeled(line);
}
