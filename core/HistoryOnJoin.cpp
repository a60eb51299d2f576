// History on joining: a channel's or a private conversation's last lines, fetched where the
// server keeps them (draft/chathistory) and shown before the live ones, each line once; a
// bouncer's playback (znc.in/playback) of what came after the newest line seen.

#include "core/Ircv3Events.h"

#include "core/ChannelNames.h"
#include "core/ClientManager.h"
#include "core/NetworkProxy.h"
#include "core/NetworkSession.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

#include <QPointer>
#include <QTimer>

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
    NetworkSession *session = m_client.session();
    IrcEngine *irc = session->irc.get();
    WindowView *window = windowOf(conversation);
    if (!irc || !irc->isRegistered() || historyLines() <= 0 || !window
        || !irc->requestHistory(conversation, historyLines()))
        return;
    // Live lines wait for the history, but not for long: a server may never answer.
    const quint64 ticket = session->ircv3.held.start(conversation, window);
    QTimer::singleShot(HistoryWaitMs, session, [this, session = QPointer<NetworkSession>(session), conversation, ticket] {
        if (!session)
            return;
        m_client.withSession(session, [&] {
            if (const auto held = session->ircv3.held.release(conversation, ticket))
                showHeldLines(*held);
        });
    });
}

// After registration: what the bouncer kept since the newest line this session showed (all it
// has on the first connection).
void Ircv3Events::askForPlayback()
{
    NetworkSession *session = m_client.session();
    if (session->irc && historyLines() > 0)
        session->irc->requestPlayback(session->ircv3.newestLine);
}

bool Ircv3Events::holdLine(OutputView *output, const ThemedLine &line, int colour, Activity activity,
                           const QDateTime &time)
{
    HeldLines &held = m_client.session()->ircv3.held;
    if (held.isEmpty())
        return false;
    HeldLines::Conversation *conversation = held.holding(output);
    if (!conversation)
        return false;
    const IrcEngine *irc = m_client.session()->irc.get();
    const QDateTime said = time.isValid()                        ? time
                           : irc && irc->lineTime().isValid() ? irc->lineTime()
                                                               : QDateTime::currentDateTimeUtc();
    conversation->lines.append({line, colour, activity, said});
    return true;
}

void Ircv3Events::releaseHeldLines()
{
    for (const HeldLines::Conversation &held : m_client.session()->ircv3.held.releaseAll())
        showHeldLines(held);
}

// What waited for the history, in order, where its window is still open.
void Ircv3Events::showHeldLines(const HeldLines::Conversation &conversation)
{
    if (!conversation.window)
        return;
    for (const HeldLines::Line &line : conversation.lines)
        m_client.AppendLine(conversation.output, line.line, line.colour, line.activity, line.time);
}

// A history batch, or the server's refusal (no lines; an empty target: of every request).
void Ircv3Events::showHistory(const QString &target, const QList<IrcHistoryLine> &lines)
{
    NetworkSession *session = m_client.session();
    if (target.isEmpty()) {
        releaseHeldLines();
        return;
    }
    // Every hold of that name: a window closed and opened again may have left one.
    QList<HeldLines::Conversation> held;
    while (std::optional<HeldLines::Conversation> one = session->ircv3.held.release(target))
        held.append(std::move(*one));
    WindowView *window = windowOf(target);
    for (const IrcHistoryLine &line : window ? lines : QList<IrcHistoryLine>()) {
        session->ircv3.noteTime(line.time);
        if (!session->ircv3.isNewLine(target, line.msgid, line.time, line.sender, line.text))
            continue;
        const bool own = line.sender.compare(session->nick, Qt::CaseInsensitive) == 0;
        const LineTheme theme = m_client.lineTheme();
        ThemedLine text;
        int colour = m_client.CLR_MESSAGE;
        if (line.command.compare(QLatin1String("NOTICE"), Qt::CaseInsensitive) == 0) {
            text = theme.format(IsChannelName(target) ? LineEvent::ChannelNotice : LineEvent::Notice,
                                {.nick = line.sender, .text = line.text, .channel = target});
            colour = m_client.CLR_NOTICE;
        } else if (line.text.startsWith(CtcpMarker + QStringLiteral("ACTION"))) {
            text = theme.format(own ? LineEvent::OwnAction : LineEvent::Action,
                                {.nick = line.sender, .text = line.text.mid(8).remove(CtcpMarker)});
            colour = m_client.CLR_ACTION;
        } else if (line.text.startsWith(CtcpMarker)) {
            continue;   // other CTCP queries are no conversation
        } else {
            text = theme.format(own ? LineEvent::OwnMessage : LineEvent::Message, {.nick = line.sender, .text = line.text});
        }
        const QString context = replyContext(line.tags.value(QStringLiteral("+draft/reply")));
        if (!context.isEmpty())
            m_client.AppendLine(window->output(), context, m_client.CLR_NOTICE, Activity::None, line.time);
        // Said before the user came: it marks no tab as new.
        m_client.AppendLine(window->output(), text, colour, Activity::None, line.time);
        session->ircv3.keepMessage(line.msgid, line.sender + QStringLiteral(": ") + line.text);
    }
    for (const HeldLines::Conversation &conversation : held)
        showHeldLines(conversation);
}
