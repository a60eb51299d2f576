// Typed lines: the command table, unknown commands for the scripts, and ordinary text.

#include "core/ClientManager.h"
#include "protocol/IrcEngine.h"
#include "core/SessionScope.h"

#include "core/CommandTable.h"
#include "core/Ircv3Events.h"
#include "core/ServerProfile.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "text/Common.h"
#include "text/MessageSplit.h"

#include <span>
#include <vector>

namespace {
const QString CrLf = QStringLiteral("\r\n");
} // namespace

namespace {

QString Expand(const char *pattern, const QString &word, const QString &rest, const QString &target)
{
    const QString text = QString::fromUtf8(pattern);
    QString result;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            result += text.mid(from);
            break;
        }
        result += text.mid(from, open - from);
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        if (name == u"word")
            result += word;
        else if (name == u"rest")
            result += rest;
        else if (name == u"target")
            result += target;
        else if (name == u"ctcp")
            result += QChar(1);
        from = close + 1;
    }
    return result;
}

} // namespace

// "/server host": that host; "/server host port" (a port 1..65535) also that port, for the
// attempt it starts; "+port" or "-tls host [port]" also TLS. Any other text is the host name as typed.
ServerChoice ClientManager::ServerChoiceOf(const QString &rest)
{
    QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ServerChoice choice;
    if (!words.isEmpty() && words.constFirst().compare(QLatin1String("-tls"), Qt::CaseInsensitive) == 0) {
        choice.tls = true;
        words.removeFirst();
    }
    if (words.size() == 2) {
        if (const std::optional<PortText> port = ParsePortText(words.at(1))) {
            choice.name = words.at(0);
            choice.port = port->port;
            if (port->tls)
                choice.tls = true;
            return choice;
        }
    }
    choice.name = choice.tls && words.size() == 1 ? words.at(0) : rest;
    return choice;
}

namespace {

using C = ClientManager;
constexpr const char *Action = "PRIVMSG {target} :{ctcp}ACTION {rest}{ctcp}";
constexpr const char *ActionUsage = "Usage: /me <text> (in a channel or private window)";

} // namespace

// Commands in the order "/help" lists them.
std::span<const ClientManager::CommandRow> ClientManager::commandTable()
{
    static const std::vector<CommandRow> table = {
        {"/join", Takes::All, "JOIN :{rest}", LineEvent::OwnJoin, &C::CLR_JOIN, nullptr,
         "Usage: /join <channel>", "joins a channel (several: #a,#b)"},
        {"/part", Takes::AllOptional, nullptr, {}, nullptr, &C::cmdPart, "Usage: /part [#channel] [reason]",
         "leaves a channel (this window's by default) and closes its window"},
        {"/msg", Takes::WordThenText, "PRIVMSG {word} :{rest}", LineEvent::OwnPrivate, &C::CLR_MESSAGE,
         nullptr, "Usage: /msg <nick> <text>", "sends a private message without opening a window"},
        {"/query", Takes::All, nullptr, {}, nullptr, &C::cmdQuery, "Usage: /query <nick> [text]",
         "opens (or shows) a private window, and sends the text there"},
        {"/me", Takes::TextForTarget, Action, LineEvent::OwnAction, &C::CLR_ACTION, nullptr, ActionUsage,
         "describes what you do, to this window's channel or nick"},
        {"/action", Takes::TextForTarget, Action, LineEvent::OwnAction, &C::CLR_ACTION, nullptr,
         "Usage: /action <text> (in a channel or private window)", "the same as /me"},
        {"/notice", Takes::WordThenText, "NOTICE {word} :{rest}", LineEvent::OwnNotice, &C::CLR_CTCP,
         nullptr, "Usage: /notice <nick> <text>", "sends a notice"},
        {"/ctcp", Takes::WordThenText, "PRIVMSG {word} :{ctcp}{rest}{ctcp}", LineEvent::OwnCtcp, &C::CLR_CTCP,
         nullptr, "Usage: /ctcp <nick> <query>", "sends a CTCP query (VERSION, TIME, CLIENTINFO ...)"},
        {"/ping", Takes::All, nullptr, {}, nullptr, &C::cmdPing, "Usage: /ping <nick>",
         "measures the round trip to a nick, in milliseconds"},
        {"/whois", Takes::All, nullptr, {}, nullptr, &C::cmdWhois, "Usage: /whois <nick>",
         "shows who a nick is"},
        {"/whowas", Takes::All, "WHOWAS :{rest}", {}, nullptr, nullptr, "Usage: /whowas <nick>",
         "shows who a nick that left was"},
        {"/who", Takes::All, "WHO :{rest}", {}, nullptr, nullptr, "Usage: /who <mask>",
         "lists the users that match a mask or channel"},
        {"/setname", Takes::AllTrimmed, nullptr, {}, nullptr, &C::cmdSetname, "Usage: /setname <real name>",
         "changes your real name while connected (where the server allows it)"},
        {"/nick", Takes::AllTrimmed, "NICK :{rest}", {}, nullptr, nullptr, "Usage: /nick <new nick>",
         "changes your nick"},
        // Without a text the user is back: the server clears the away message.
        {"/away", Takes::AllOptional, "AWAY :{rest}", {}, nullptr, nullptr, "Usage: /away [message]",
         "marks you away with the message; without one, back"},
        {"/topic", Takes::WordThenText, "TOPIC {word} :{rest}", {}, nullptr, nullptr,
         "Usage: /topic <channel> <text>", "sets a channel's topic"},
        {"/mode", Takes::All, "MODE {rest}", {}, nullptr, nullptr,
         "Usage: /mode <channel or nick> <modes> [parameters]", "changes channel or user modes"},
        {"/kick", Takes::All, nullptr, {}, nullptr, &C::cmdKick, "Usage: /kick [#channel] <nick> [reason]",
         "removes a nick from the channel"},
        {"/ban", Takes::All, nullptr, {}, nullptr, &C::cmdBan, "Usage: /ban [#channel] <nick or mask>",
         "bans a nick (by its host when known) or a mask"},
        {"/unban", Takes::All, nullptr, {}, nullptr, &C::cmdUnban, "Usage: /unban [#channel] <nick or mask>",
         "lifts a ban"},
        {"/op", Takes::All, nullptr, {}, nullptr, &C::cmdOp, "Usage: /op [#channel] <nick> [nick ...]",
         "gives channel operator status"},
        {"/deop", Takes::All, nullptr, {}, nullptr, &C::cmdDeop, "Usage: /deop [#channel] <nick> [nick ...]",
         "takes channel operator status"},
        {"/voice", Takes::All, nullptr, {}, nullptr, &C::cmdVoice, "Usage: /voice [#channel] <nick> [nick ...]",
         "gives voice"},
        {"/devoice", Takes::All, nullptr, {}, nullptr, &C::cmdDevoice,
         "Usage: /devoice [#channel] <nick> [nick ...]", "takes voice"},
        {"/invite", Takes::All, nullptr, {}, nullptr, &C::cmdInvite, "Usage: /invite <nick> [#channel]",
         "invites a nick to a channel (this window's by default)"},
        {"/names", Takes::AllOptional, nullptr, {}, nullptr, &C::cmdNames, "Usage: /names [#channel]",
         "lists the members of a channel"},
        {"/list", Takes::AllOptional, nullptr, {}, nullptr, &C::cmdList, "Usage: /list [filter]",
         "lists the server's channels in a window; double-click one to join"},
        {"/notify", Takes::All, nullptr, {}, nullptr, &C::cmdNotify, "Usage: /notify <nick> [nick ...]",
         "watches for nicks coming online"},
        {"/ignore", Takes::AllOptional, nullptr, {}, nullptr, &C::cmdIgnore, "Usage: /ignore [nick or mask]",
         "drops messages, notices, CTCPs and DCC offers of a sender; alone: lists them"},
        {"/unignore", Takes::AllTrimmed, nullptr, {}, nullptr, &C::cmdUnignore,
         "Usage: /unignore <nick or mask>", "stops ignoring a sender"},
        {"/dcc", Takes::All, nullptr, {}, nullptr, &C::cmdDcc, "Usage: /dcc <nick>", "sends files to a nick"},
        {"/chat", Takes::All, nullptr, {}, nullptr, &C::cmdChat, "Usage: /chat <nick>",
         "offers a DCC chat to a nick"},
        {"/quote", Takes::All, "{rest}", {}, nullptr, nullptr, "Usage: /quote <IRC line>",
         "sends a line to the server as typed"},
        {"/raw", Takes::All, "{rest}", {}, nullptr, nullptr, "Usage: /raw <IRC line>", "the same as /quote"},
        {"/clear", Takes::AllOptional, nullptr, {}, nullptr, &C::cmdClear, "Usage: /clear",
         "empties this window"},
        {"/close", Takes::AllOptional, nullptr, {}, nullptr, &C::cmdClose, "Usage: /close",
         "closes this window (a channel's is left)"},
        {"/server", Takes::All, nullptr, {}, nullptr, &C::cmdServer,
         "Usage: /server [-new] [-tls] <host> [port or +port]",
         "connects this network to another server (+port or -tls: over TLS; -new: a connection beside it)"},
        {"/connect", Takes::All, nullptr, {}, nullptr, &C::cmdConnect, "Usage: /connect <network>",
         "connects a network of the Network List by its name"},
        {"/newserver", Takes::All, nullptr, {}, nullptr, &C::cmdNewServer,
         "Usage: /newserver [-tls] <host> [port or +port]", "opens a connection to a server beside the others"},
        {"/quit", Takes::AllOptional, nullptr, {}, nullptr, &C::cmdQuit, "Usage: /quit [reason]",
         "disconnects, with the reason or your quit message"},
        {"/help", Takes::AllOptional, nullptr, {}, nullptr, &C::cmdHelp, "Usage: /help [command]",
         "lists the commands, or tells what one does"},
    };
    return table;
}

QStringList ClientManager::commandNames()
{
    QStringList names;
    for (const CommandRow &row : commandTable())
        names.append(QString::fromLatin1(row.command));
    names.sort();
    return names;
}

const ClientManager::CommandRow *ClientManager::findCommand(const QString &lowerCaseWord)
{
    for (const CommandRow &row : commandTable()) {
        if (lowerCaseWord == QLatin1String(row.command))
            return &row;
    }
    return nullptr;
}

void ClientManager::submitInput(OutputView *box, const QString &text, const QString &target)
{
    SessionScope scope(*this, sessionOfOutput(box));
    if (!text.startsWith(u'/') && !echoesOwnMessages())
        appendEvent(box, LineEvent::OwnMessage, {.nick = m_session->nick, .text = text}, CLR_MESSAGE);
    m_ircv3->lineSent(target);
    ProcessUserCommands(box, text, target);
}

void ClientManager::ProcessUserCommands(OutputView *thebox, const QString &szLine,
                                         const std::optional<QString> &szTarget)
{
    // A command acts on the network of the window it was typed in.
    SessionScope scope(*this, sessionOfOutput(thebox));
    const qsizetype blank = szLine.indexOf(QLatin1Char(' '));
    const QString word = blank < 0 ? szLine : szLine.left(blank);
    const QString rest = blank < 0 ? QString() : szLine.mid(blank + 1);

    // A command a script took over goes to the scripts, like any command the client lacks.
    const bool overridden = m_scripts && m_scripts->isOverridden(word);
    if (const CommandRow *row = overridden ? nullptr : findCommand(word.toLower())) {
        CommandArgs args;
        args.box = thebox;
        if (!takeArguments(*row, rest, szTarget, args)) {
            AppendLine(thebox, QString::fromUtf8(row->usage), CLR_NOTICE);
            return;
        }
        if (row->line)
            Send(Expand(row->line, args.word, args.rest, args.target) + CrLf);
        // What the server echoes back (echo-message) is shown when the echo comes, once: the
        // text for this window's conversation, and a message to a conversation with a window.
        const bool echoedByServer = echoesOwnMessages()
                                    && (row->takes == Takes::TextForTarget
                                        || (QLatin1String(row->command) == QLatin1String("/msg")
                                            && hasConversationWindow(args.word)));
        if (row->echo && !echoedByServer)
            appendEvent(thebox, *row->echo,
                        {.nick = m_session->nick, .text = args.rest, .channel = args.target, .other = args.word},
                        this->*(row->colour));
        if (row->action && !(this->*(row->action))(args))
            AppendLine(thebox, QString::fromUtf8(row->usage), CLR_NOTICE);
        return;
    }
    if (word.startsWith(QLatin1Char('/'))) {
        runUnknownCommand(word, rest, szTarget);
        return;
    }
    if (szTarget && !szTarget->isEmpty()) {
        for (const QString &piece : SplitMessage(szLine, MaxMessageBytes))
            Send(QStringLiteral("PRIVMSG ") + *szTarget + QStringLiteral(" :") + piece + CrLf);
    }
}

// Where the server's echo of a message to `target` is shown (handleEchoMessage).
bool ClientManager::hasConversationWindow(const QString &target) const
{
    return target.startsWith(QLatin1Char('#')) ? channelWindow(target) != nullptr
                                               : m_session->messWins->find(target) != nullptr;
}

// False when what the command needs is missing: then nothing is sent.
bool ClientManager::takeArguments(const CommandRow &row, const QString &rest, const std::optional<QString> &szTarget,
                                   CommandArgs &args) const
{
    args.rest = rest;
    args.target = szTarget.value_or(QString());
    switch (row.takes) {
    case Takes::All:
        return !rest.isEmpty();
    case Takes::AllOptional:
        return true;
    case Takes::AllTrimmed:
        args.rest = rest.trimmed();
        return !args.rest.isEmpty();
    case Takes::WordThenText: {
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        if (blank <= 0)
            return false;
        args.word = rest.left(blank);
        args.rest = rest.mid(blank + 1);
        return !args.rest.isEmpty();
    }
    case Takes::TextForTarget:
        return !args.target.isEmpty() && !rest.isEmpty();
    }
    return false;
}

void ClientManager::runUnknownCommand(const QString &command, const QString &rest,
                                       const std::optional<QString> &szTarget)
{
    if (!m_scripts || !m_scripts->isEnabled()) {
        // Nothing can take it: the user hears so, once.
        AppendLine(consoleOutput(), QStringLiteral("Unknown command: %1 (/help lists them)").arg(command), CLR_NOTICE);
        return;
    }
    if (!szTarget)
        return;   // a DCC chat: there is no window to hand over
    if (szTarget->isEmpty()) {
        if (ConsoleView *console = m_windows->console())
            m_scripts->onConsoleCommands(console->windowObject(), command, rest);
    } else if (WindowView *channel = szTarget->startsWith(QLatin1Char('#')) ? m_session->chanWins->find(*szTarget)
                                                                             : nullptr) {
        m_scripts->onChanCommands(channel->windowObject(), command, rest);
    } else if (WindowView *conversation = m_session->messWins->find(*szTarget)) {
        m_scripts->onMsgCommands(conversation->windowObject(), command, rest);
    } else if (WindowView *otherChannel = m_session->chanWins->find(*szTarget)) {
        // A channel of another prefix ("&local") is still a channel window.
        m_scripts->onChanCommands(otherChannel->windowObject(), command, rest);
    }
}

void ClientManager::updateNotifyList(const QString &rest)
{
    const QString trimmed = rest.trimmed();
    if (!trimmed.contains(QLatin1Char(' '))) {
        if (!NOTIFYNICKS.toLower().contains(trimmed.toLower()))
            NOTIFYNICKS += QLatin1Char(' ') + rest;
    } else {
        QString remaining = rest;
        QString nick;
        do {
            nick = PopToken(remaining, QStringLiteral(" "));
            if (!NOTIFYNICKS.toLower().contains(nick.toLower()))
                NOTIFYNICKS += QLatin1Char(' ') + nick;
        } while (nick.compare(remaining, Qt::CaseInsensitive) != 0);
    }
    // A server with MONITOR tells of every change by itself; others are asked (ISON).
    if (m_session->irc && m_session->irc->supportsMonitor())
        monitorNotifyList();
    else
        Send(QStringLiteral("ISON ") + NOTIFYNICKS + CrLf);
}

void ClientManager::monitorNotifyList()
{
    const IrcEngine::MonitorChange change =
        m_session->irc->monitorAdd(NOTIFYNICKS.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!change.overflow.isEmpty())
        AppendLine(consoleOutput(), QStringLiteral("The server watches at most %1 nicks: %2 not watched")
                                        .arg(m_session->irc->monitorLimit())
                                        .arg(change.overflow.join(QStringLiteral(", "))),
                   CLR_NOTICE);
}
