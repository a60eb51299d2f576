// Typed lines: the command table, unknown commands for the scripts, and ordinary text.

#include "core/ClientManager.h"

#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "text/Common.h"

#include <array>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// What a command takes from the text after its word.
enum class Takes {
    All,            // the whole rest, unchanged; required
    AllOptional,    // the whole rest, which may be empty
    AllTrimmed,     // the rest trimmed at both ends; required
    WordThenText,   // a nick or channel, then the text after its blank; both required
    TextForTarget,  // the whole rest, sent to the window's conversation; needs one
};

} // namespace

struct ClientManager::CommandArgs
{
    QString word;     // the nick or channel of WordThenText
    QString rest;     // the rest (of WordThenText: the text after the word)
    QString target;   // the window's conversation
};

// One row of the command table. Templates name {word}, {rest}, {me} (NickName), {target} and
// {ctcp} (the CTCP marker, code 1); a line is sent with CR LF appended.
struct ClientManager::CommandRow
{
    const char *command;
    Takes takes;
    const char *line;                   // nullptr: nothing sent by the table
    const char *echo;                   // nullptr: no echo
    int ClientManager::*colour;        // of the echo
    void (*action)(ClientManager &client, const CommandArgs &args);   // nullptr: none
    const char *usage;                  // written when the arguments are missing
};

namespace {

QString Expand(const char *pattern, const QString &me, const QString &word, const QString &rest,
               const QString &target)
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
        if (name == u"me")
            result += me;
        else if (name == u"word")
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
// attempt it starts. Any other text is the host name as typed.
ClientManager::ServerChoice ClientManager::ServerChoiceOf(const QString &rest)
{
    const QStringList words = rest.split(QLatin1Char(' '));
    bool ok = false;
    const int port = words.size() == 2 ? words.at(1).toInt(&ok) : 0;
    if (ok && port > 0 && port <= 65535 && !words.at(0).isEmpty())
        return {words.at(0), port};
    return {rest, 0};
}

std::span<const ClientManager::CommandRow> ClientManager::commandTable()
{
    using C = ClientManager;
    static const std::array<CommandRow, 17> table = {{
        {"/join", Takes::All, "JOIN :{rest}", "**{me}** ->JOIN {rest}", &C::CLR_JOIN, nullptr,
         "Usage: /join <channel>"},
        {"/msg", Takes::WordThenText, "PRIVMSG {word} :{rest}", "[PRIVATE] **{word}**   {rest}", &C::CLR_MESSAGE,
         nullptr, "Usage: /msg <nick> <text>"},
        {"/whois", Takes::All, "WHOIS :{rest}", nullptr, nullptr, nullptr, "Usage: /whois <nick>"},
        {"/nick", Takes::AllTrimmed, "NICK :{rest}", nullptr, nullptr, nullptr, "Usage: /nick <new nick>"},
        // Without a text the user is back: the server clears the away message.
        {"/away", Takes::AllOptional, "AWAY :{rest}", nullptr, nullptr, nullptr, ""},
        {"/whowas", Takes::All, "WHOWAS :{rest}", nullptr, nullptr, nullptr, "Usage: /whowas <nick>"},
        {"/who", Takes::All, "WHO :{rest}", nullptr, nullptr, nullptr, "Usage: /who <mask>"},
        {"/mode", Takes::All, "MODE {rest}", "[Mode]** {rest}", &C::CLR_MODE, nullptr,
         "Usage: /mode <channel or nick> <modes> [parameters]"},
        {"/topic", Takes::WordThenText, "TOPIC {word} :{rest}", "[TOPIC]** {rest}", &C::CLR_MODE, nullptr,
         "Usage: /topic <channel> <text>"},
        {"/ctcp", Takes::WordThenText, "PRIVMSG {word} :{ctcp}{rest}{ctcp}", " **{word}**   {rest}", &C::CLR_CTCP,
         nullptr, "Usage: /ctcp <nick> <query>"},
        {"/notice", Takes::WordThenText, "NOTICE {word} :{rest}", "[NOTICE]**{word}**   {rest}", &C::CLR_CTCP,
         nullptr, "Usage: /notice <nick> <text>"},
        {"/dcc", Takes::All, nullptr, nullptr, nullptr,
         [](C &client, const CommandArgs &args) { Q_EMIT client.onSelectFileForDCCSend(args.rest); },
         "Usage: /dcc <nick>"},
        {"/action", Takes::TextForTarget, "PRIVMSG {target} :{ctcp}ACTION {rest}{ctcp}", "*{me} {rest}",
         &C::CLR_ACTION, nullptr, "Usage: /action <text> (in a channel or private window)"},
        {"/chat", Takes::All, nullptr, nullptr, nullptr,
         [](C &client, const CommandArgs &args) { client.StartDccChat(args.rest); }, "Usage: /chat <nick>"},
        {"/invite", Takes::All, "INVITE {rest}", nullptr, nullptr, nullptr, "Usage: /invite <nick> <channel>"},
        {"/notify", Takes::All, nullptr, nullptr, nullptr,
         [](C &client, const CommandArgs &args) { client.updateNotifyList(args.rest); },
         "Usage: /notify <nick> [nick ...]"},
        {"/server", Takes::All, nullptr, nullptr, nullptr,
         [](C &client, const CommandArgs &args) {
             if (client.Connected)
                 client.DisconnectFromIrc();
             client.m_serverForNextAttempt = ServerChoiceOf(args.rest);
             client.ServerName = client.m_serverForNextAttempt->name;
             client.ConnectToIrc();
         },
         "Usage: /server <host> [port]"},
    }};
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

void ClientManager::ProcessUserCommands(OutputView *thebox, const QString &szLine,
                                         const std::optional<QString> &szTarget)
{
    const qsizetype blank = szLine.indexOf(QLatin1Char(' '));
    const QString word = blank < 0 ? szLine : szLine.left(blank);
    const QString rest = blank < 0 ? QString() : szLine.mid(blank + 1);

    if (const CommandRow *row = findCommand(word.toLower())) {
        CommandArgs args;
        if (!takeArguments(*row, rest, szTarget, args)) {
            AppendLine(thebox, QString::fromUtf8(row->usage), CLR_NOTICE);
            return;
        }
        if (row->line)
            Send(Expand(row->line, NickName, args.word, args.rest, args.target) + CrLf);
        if (row->echo)
            AppendLine(thebox, Expand(row->echo, NickName, args.word, args.rest, args.target), this->*(row->colour));
        if (row->action)
            row->action(*this, args);
        return;
    }
    if (word.startsWith(QLatin1Char('/'))) {
        runUnknownCommand(word, rest, szTarget);
        return;
    }
    if (szTarget && !szTarget->isEmpty())
        Send(QStringLiteral("PRIVMSG ") + *szTarget + QStringLiteral(" :") + szLine + CrLf);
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
    if (!m_scripts || !szTarget)
        return;   // no script host, or a DCC chat: there is no window to hand over
    if (szTarget->isEmpty()) {
        if (ConsoleView *console = m_windows->console())
            m_scripts->onConsoleCommands(console->windowObject(), command, rest);
    } else if (WindowView *channel = szTarget->startsWith(QLatin1Char('#')) ? m_chanWins->find(*szTarget)
                                                                             : nullptr) {
        m_scripts->onChanCommands(channel->windowObject(), command, rest);
    } else if (WindowView *conversation = m_messWins->find(*szTarget)) {
        m_scripts->onMsgCommands(conversation->windowObject(), command, rest);
    } else if (WindowView *otherChannel = m_chanWins->find(*szTarget)) {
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
    Send(QStringLiteral("ISON ") + NOTIFYNICKS + CrLf);
}
