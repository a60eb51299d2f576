// History on joining: a channel's or a private conversation's last lines, fetched where the
// server keeps them (draft/chathistory) and shown before the live ones, each line once; a
// bouncer's playback (znc.in/playback) of what came after the newest line seen.

#include "core/Ircv3Events.h"

#include "core/ClientManager.h"
#include "core/NetworkProxy.h"
#include "core/NetworkSession.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

namespace {
const QChar CtcpMarker(1);
} // namespace

int Ircv3Events::historyLines() const
{
    return qMax(0, m_client.property("HistoryLines").toInt());
}

void Ircv3Events::configure()
{
    NetworkSession *session = m_client.session();
    IrcEngine *irc = session->irc.get();
    if (!irc)
        return;
    irc->setFetchesHistory(historyLines() > 0);
    const IrcProxySettings proxy = session->network ? session->network->proxy : IrcProxySettings{};
    irc->setProxy(proxy);
    if (proxy.kind != IrcProxySettings::Kind::None)
        m_client.AppendLine(m_client.consoleOutput(),
                            QStringLiteral("Connecting to %1 through %2").arg(session->serverName, ProxyDescription(proxy)),
                            m_client.CLR_NOTICE);
}

void Ircv3Events::fetchHistory(const QString &conversation)
{
    if (IrcEngine *irc = m_client.session()->irc.get(); irc && irc->isRegistered() && historyLines() > 0)
        irc->requestHistory(conversation, historyLines());
}

// After registration: what the bouncer kept since the newest line this session showed (all it
// has on the first connection).
void Ircv3Events::askForPlayback()
{
    NetworkSession *session = m_client.session();
    if (session->irc && historyLines() > 0)
        session->irc->requestPlayback(session->ircv3.newestLine);
}

void Ircv3Events::showHistory(const QString &target, const QList<IrcHistoryLine> &lines)
{
    NetworkSession *session = m_client.session();
    WindowView *window = windowOf(target);
    if (!window)
        return;
    for (const IrcHistoryLine &line : lines) {
        session->ircv3.noteTime(line.time);
        if (!session->ircv3.isNewLine(target, line.msgid, line.time, line.sender, line.text))
            continue;
        const bool own = line.sender.compare(session->nick, Qt::CaseInsensitive) == 0;
        QString text;
        int colour = m_client.CLR_MESSAGE;
        if (line.command.compare(QLatin1String("NOTICE"), Qt::CaseInsensitive) == 0) {
            text = QStringLiteral("[") + line.sender + QStringLiteral("] ") + line.text;
            colour = m_client.CLR_NOTICE;
        } else if (line.text.startsWith(CtcpMarker + QStringLiteral("ACTION"))) {
            text = QStringLiteral("*") + line.sender + u' ' + line.text.mid(8).remove(CtcpMarker);
            colour = m_client.CLR_ACTION;
        } else if (line.text.startsWith(CtcpMarker)) {
            continue;   // other CTCP queries are no conversation
        } else {
            text = (own ? QStringLiteral("[[") + line.sender + QStringLiteral("]]   ")
                        : QStringLiteral("<") + line.sender + QStringLiteral(">   "))
                   + line.text;
        }
        const QString context = replyContext(line.tags.value(QStringLiteral("+draft/reply")));
        if (!context.isEmpty())
            m_client.AppendLine(window->output(), context, m_client.CLR_NOTICE, Activity::None, line.time);
        // Said before the user came: it marks no tab as new.
        m_client.AppendLine(window->output(), text, colour, Activity::None, line.time);
        session->ircv3.keepMessage(line.msgid, line.sender + QStringLiteral(": ") + line.text);
    }
}
