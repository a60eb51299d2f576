// Actions of the commands that are not about one channel: connection, windows, DCC, the notify
// and ignore lists, "/ping" and "/help".

#include "core/ClientManager.h"

#include "core/CommandTable.h"
#include "core/Ircv3Events.h"
#include "core/IgnoreList.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

#include <algorithm>
#include <QDateTime>

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QChar CtcpMarker(1);

// The first word of a text and what follows its blank.
std::pair<QString, QString> FirstWord(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    return blank < 0 ? std::pair{trimmed, QString()} : std::pair{trimmed.left(blank), trimmed.mid(blank + 1)};
}

} // namespace

bool ClientManager::cmdDcc(const CommandArgs &args)
{
    Q_EMIT onSelectFileForDCCSend(args.rest);
    return true;
}

bool ClientManager::cmdChat(const CommandArgs &args)
{
    StartDccChat(args.rest);
    return true;
}

bool ClientManager::cmdNotify(const CommandArgs &args)
{
    updateNotifyList(args.rest);
    return true;
}

// "/server host" replaces this network's connection; "/server -new host" opens one beside it.
bool ClientManager::cmdServer(const CommandArgs &args)
{
    QString rest = args.rest.trimmed();
    if (rest.section(u' ', 0, 0).compare(QLatin1String("-new"), Qt::CaseInsensitive) == 0)
        return connectBeside(rest.section(u' ', 1).trimmed());
    const ServerChoice choice = ServerChoiceOf(rest);
    if (choice.name.isEmpty())
        return false;
    if (m_session->connected)
        DisconnectFromIrc();
    // Another network's server: the channels of this one are not joined there.
    const bool sameNetwork = choice.name.compare(m_session->serverName, Qt::CaseInsensitive) == 0
                             || std::any_of(m_session->servers.cbegin(), m_session->servers.cend(),
                                            [&](const ServerChoice &server) {
                                                return server.name.compare(choice.name, Qt::CaseInsensitive) == 0;
                                            });
    if (!sameNetwork)
        m_session->joined.clear();
    m_session->serverForNextAttempt = choice;
    m_session->serverName = choice.name;
    ConnectToIrc();
    return true;
}

bool ClientManager::cmdConnect(const CommandArgs &args)
{
    if (args.rest.trimmed().isEmpty())
        return false;
    connectNetwork(args.rest);
    return true;
}

bool ClientManager::cmdNewServer(const CommandArgs &args)
{
    return connectBeside(args.rest.trimmed());
}

bool ClientManager::connectBeside(const QString &serverText)
{
    const ServerChoice choice = ServerChoiceOf(serverText);
    if (choice.name.isEmpty())
        return false;
    NetworkSession *session = isUnused(m_session) ? m_session : addSession(uniqueSessionName(choice.name, choice.port));
    withSession(session, [&] {
        m_session->serverForNextAttempt = choice;
        m_session->serverName = choice.name;
        ConnectToIrc();
    });
    return true;
}

bool ClientManager::cmdQuit(const CommandArgs &args)
{
    if (!m_session->connected) {
        AppendLine(args.box, QStringLiteral("Not connected."), CLR_NOTICE);
        return true;
    }
    disconnectWith(args.rest.trimmed().isEmpty() ? QuitMsg : args.rest);
    return true;
}

bool ClientManager::cmdQuery(const CommandArgs &args)
{
    const auto [typedNick, text] = FirstWord(args.rest);
    const QString nick = bareNick(typedNick);
    if (nick.isEmpty() || nick.startsWith(QLatin1Char('#')) || nick.startsWith(QLatin1Char('&')))
        return false;
    WindowView *window = m_session->messWins->find(nick);
    if (window)
        window->showWindow();
    else
        window = OpenMessageWindow(nick);
    if (window && !text.isEmpty()) {
        Send(QStringLiteral("PRIVMSG ") + nick + QStringLiteral(" :") + text + CrLf);
        if (!echoesOwnMessages())   // else shown when the server's echo comes
            appendEvent(window->output(), LineEvent::OwnMessage, {.nick = m_session->nick, .text = text}, CLR_MESSAGE);
    }
    return true;
}

bool ClientManager::cmdList(const CommandArgs &args)
{
    if (ChannelListView *list = m_windows->channelList()) {
        list->beginList(args.rest.trimmed());
        m_session->listing = true;
    }
    m_ircv3->sendLabeled(QStringLiteral("LIST"));
    return true;
}

bool ClientManager::cmdClose(const CommandArgs &args)
{
    WindowView *window = windowOf(args.box);
    if (!window || window == m_windows->console()) {
        AppendLine(args.box, QStringLiteral("The console stays open (File > Exit ends the program)."), CLR_NOTICE);
        return true;
    }
    window->closeWindow();
    return true;
}

bool ClientManager::cmdClear(const CommandArgs &args)
{
    if (WindowView *window = windowOf(args.box))
        window->clearOutput();
    return true;
}

bool ClientManager::cmdPing(const CommandArgs &args)
{
    const QString nick = bareNick(FirstWord(args.rest).first);
    if (nick.isEmpty())
        return false;
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    m_session->pingsSent.insert(nick.toLower(), stamp);
    Send(QStringLiteral("PRIVMSG ") + nick + QStringLiteral(" :") + CtcpMarker + QStringLiteral("PING ")
         + QString::number(stamp) + CtcpMarker + CrLf);
    appendEvent(args.box, LineEvent::PingSent, {.other = nick}, CLR_CTCP);
    return true;
}

// The answer to our "/ping": the round trip. False for any other notice.
bool ClientManager::showPingReply(const QString &nick, const QString &text)
{
    const auto sent = m_session->pingsSent.constFind(nick.toLower());
    if (sent == m_session->pingsSent.cend() || text.trimmed() != QStringLiteral("PING ") + QString::number(sent.value()))
        return false;
    const qint64 roundTrip = QDateTime::currentMSecsSinceEpoch() - sent.value();
    m_session->pingsSent.erase(sent);
    appendEvent(consoleOutput(), LineEvent::PingReply, {.nick = nick, .text = QString::number(roundTrip)}, CLR_CTCP);
    return true;
}

bool ClientManager::cmdIgnore(const CommandArgs &args)
{
    const QString typed = FirstWord(args.rest).first;
    if (typed.isEmpty()) {
        const QStringList masks = m_ignores->masks();
        AppendLine(args.box, masks.isEmpty() ? QStringLiteral("Nobody is ignored.")
                                             : QStringLiteral("Ignored: ") + masks.join(QStringLiteral(", ")),
                   CLR_NOTICE);
        return true;
    }
    const QString nickOrMask = bareNick(typed);
    const bool added = m_ignores->add(nickOrMask);
    applyIgnores();
    const QString mask = m_ignores->masks().value(m_ignores->masks().size() - 1);
    AppendLine(args.box, added ? QStringLiteral("Ignoring %1: its messages, notices, CTCPs and DCC offers are dropped.").arg(mask)
                               : QStringLiteral("Already ignored: %1").arg(nickOrMask),
               CLR_NOTICE);
    if (!m_ignores->saved())
        AppendLine(args.box, QStringLiteral("The ignore list could not be saved in %1.").arg(settingsPath()), 4);
    return true;
}

bool ClientManager::cmdUnignore(const CommandArgs &args)
{
    const QString nickOrMask = bareNick(FirstWord(args.rest).first);
    const bool removed = m_ignores->remove(nickOrMask);
    applyIgnores();
    AppendLine(args.box, removed ? QStringLiteral("No longer ignored: %1").arg(nickOrMask)
                                 : QStringLiteral("Not ignored: %1").arg(nickOrMask),
               CLR_NOTICE);
    if (!m_ignores->saved())
        AppendLine(args.box, QStringLiteral("The ignore list could not be saved in %1.").arg(settingsPath()), 4);
    return true;
}

QStringList ClientManager::ignoredMasks() const
{
    return m_ignores->masks();
}

void ClientManager::applyIgnores()
{
    if (m_session->irc)
        m_session->irc->setIgnoreMasks(m_ignores->masks());
}

bool ClientManager::cmdHelp(const CommandArgs &args)
{
    // One line per command: its form (the usage line without "Usage: ") and what it does.
    auto lineOf = [](const CommandRow &row) {
        QString form = QString::fromUtf8(row.usage);
        form.remove(QStringLiteral("Usage: "));
        return form + QStringLiteral("  -  ") + QString::fromUtf8(row.help);
    };
    QString word = FirstWord(args.rest).first.toLower();
    if (word.isEmpty()) {
        AppendLine(args.box, QStringLiteral("Commands (any other /word goes to the scripts):"), CLR_NOTICE);
        for (const CommandRow &row : commandTable())
            AppendLine(args.box, lineOf(row), CLR_NOTICE);
        if (const QStringList taken = m_scripts ? m_scripts->overriddenCommands() : QStringList(); !taken.isEmpty())
            AppendLine(args.box, QStringLiteral("Taken over by the scripts: ") + taken.join(u' '), CLR_NOTICE);
        return true;
    }
    if (!word.startsWith(QLatin1Char('/')))
        word.prepend(QLatin1Char('/'));
    const CommandRow *row = findCommand(word);
    AppendLine(args.box, row ? lineOf(*row)
                             : QStringLiteral("%1 is not a command of the client; the scripts may know it.").arg(word),
               CLR_NOTICE);
    return true;
}
