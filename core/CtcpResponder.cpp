// CTCP queries: the automatic answers, DCC queries (DccOfferQuestions.cpp), bot logins, and
// everything else for the scripts.

#include "core/ClientManager.h"

#include "core/TransferText.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/BotEngine.h"
#include "protocol/IrcEngine.h"
#include "protocol/SocketRouter.h"
#include "text/AppVersion.h"

#include <QDateTime>
#include <QLocale>

#include <array>

namespace {

const QChar CtcpMarker(1);

struct AnsweredQuery
{
    const char *word;   // compared with the upper-cased command less its end marker
    QString (*reply)(const ClientManager &client);
};

const std::array<AnsweredQuery, 6> AnsweredQueries = {{
    {"VERSION",
     [](const ClientManager &) {
         // Two blanks before "(v": the reply's fixed form, which peers may match as it is.
         return QStringLiteral("%1  (v%2.%3)").arg(AppVersion::Title()).arg(AppVersion::Major).arg(AppVersion::Minor);
     }},
    {"PING", [](const ClientManager &client) { return client.PingReply; }},
    // The queries answered, as other clients list theirs.
    {"CLIENTINFO", [](const ClientManager &) { return QStringLiteral("ACTION CLIENTINFO DCC FINGER PING TIME USERINFO VERSION"); }},
    {"USERINFO", [](const ClientManager &client) { return client.UserInfo; }},
    // Date and time with the year and the seconds, in the form other clients send.
    {"TIME",
     [](const ClientManager &) {
         return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
     }},
    {"FINGER", [](const ClientManager &client) { return client.Finger; }},
}};

} // namespace

void ClientManager::handleCtcp(const IrcCtcpEvent &event)
{
    const QString &nick = event.sender.nick, &query = event.command, &extras = event.extras;
    const QString command = query.toUpper();
    if (answerQuery(nick, command))
        return;
    const bool scriptsOn = m_scripts && m_scripts->isEnabled();
    if (command == QLatin1String("DCC")) {
        handleDccOffer(event);
    } else if (command == QLatin1String("ACTION") || command == QStringLiteral("ACTION") + CtcpMarker) {
        showPrivateAction(nick, extras);
        if (m_scripts)
            m_scripts->onCTCPCommand(nick, query, extras);
    } else if (command == QLatin1String("PING") && !scriptsOn) {
        // A time-stamped ping: the time stamp goes back as it came.
        if (takeCtcpAllowance(m_ctcpReplies, m_ctcpFloodNoted, nick, command)) {
            appendEvent(consoleOutput(), LineEvent::CtcpQuery, {.nick = nick, .text = command}, CLR_CTCP);
            SendCtcpReply(nick, command, extras.endsWith(CtcpMarker) ? extras.chopped(1) : extras);
        }
    } else if (command == QStringLiteral("LOGIN") + CtcpMarker) {
        // Logins have an allowance of their own: the bot's throttle limits them further.
        if (takeCtcpAllowance(m_loginQueries, m_loginFloodNoted, nick, QStringLiteral("LOGIN")))
            beginBotLogin(nick);
    } else if (m_scripts) {
        m_scripts->onCTCPCommand(nick, query, extras);
    }
}

// A query without arguments arrives as its word followed by the end marker.
bool ClientManager::answerQuery(const QString &nick, const QString &query)
{
    if (!query.endsWith(CtcpMarker))
        return false;
    const QString word = query.chopped(1);
    for (const AnsweredQuery &answered : AnsweredQueries) {
        if (word != QLatin1String(answered.word))
            continue;
        if (!takeCtcpAllowance(m_ctcpReplies, m_ctcpFloodNoted, nick, word))
            return true;   // a flood: this one goes unanswered
        appendEvent(consoleOutput(), LineEvent::CtcpQuery, {.nick = nick, .text = word}, CLR_CTCP);
        SendCtcpReply(nick, word, answered.reply(*this));
        return true;
    }
    return false;
}

// A private action shows in the conversation's window like one in a channel.
void ClientManager::showPrivateAction(const QString &nick, const QString &text)
{
    showPrivateLine(nick,
                    lineTheme().format(LineEvent::Action,
                                       {.nick = nick, .text = text.endsWith(CtcpMarker) ? text.chopped(1) : text}),
                    CLR_ACTION);
}

bool ClientManager::takeCtcpAllowance(RateLimiter &allowance, bool &floodNoted, const QString &nick,
                                      const QString &word)
{
    if (allowance.tryTake()) {
        floodNoted = false;
        return true;
    }
    // One line per burst: the next query this allowance answers ends it.
    if (!floodNoted) {
        floodNoted = true;
        AppendLine(consoleOutput(),
                   QStringLiteral("[CTCP] Too many queries at once: %1 from %2 and the next ones go unanswered for a while")
                       .arg(word, nick),
                   CLR_CTCP);
    }
    return false;
}

void ClientManager::SendCtcpReply(const QString &nick, const QString &command, const QString &text)
{
    Send(QStringLiteral("NOTICE ") + nick + QStringLiteral(" :") + CtcpMarker + command.toUpper() + QStringLiteral(" ")
         + text + CtcpMarker + QStringLiteral("\r\n"));
}

void ClientManager::beginBotLogin(const QString &nick)
{
    m_bot->setProperty("ChatPort", 0);
    m_bot->setProperty("LocalAddress", m_session->irc ? m_session->irc->property("LocalAddress") : QVariant(quint32(0)));
    m_bot->setProperty("ChatTimeout", 25);
    m_bot->BeginLogin(nick);
}
