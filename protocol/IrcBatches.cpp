#include "protocol/IrcEngine.h"

#include "protocol/IrcMessage.h"

// Batches: netsplits and netjoins folded into one event each, history delivered as one group,
// replies to a labelled request grouped under their label; other batches' lines as they come.

namespace {
QString commandOf(const IrcMessage &message)
{
    return message.command.toUpper();
}
} // namespace

bool IrcEngine::handleBatch(const IrcMessage &message)
{
    QList<IrcBatchTracker::Batch> closed;
    m_batches.handleBatchLine(message, closed);
    return deliverBatches(closed);
}

// A line of a folding batch is kept until the batch closes.
bool IrcEngine::collectBatchLine(const IrcMessage &message, bool &alive)
{
    QList<IrcBatchTracker::Batch> closed;
    if (!m_batches.collect(message, closed))
        return false;
    alive = deliverBatches(closed);
    return true;
}

void IrcEngine::batchTimeout()
{
    if (isRouted())
        deliverBatches(m_batches.takeExpired());
}

bool IrcEngine::deliverBatches(const QList<IrcBatchTracker::Batch> &batches)
{
    const quint64 generation = m_generation;
    for (const IrcBatchTracker::Batch &batch : batches) {
        if (!deliverBatch(batch) || generation != m_generation)
            return false;
    }
    const int due = m_batches.msUntilExpiry();
    if (due < 0)
        m_batchTimer.stop();
    else
        m_batchTimer.start(due + 1);
    return true;
}

bool IrcEngine::deliverBatch(const IrcBatchTracker::Batch &batch)
{
    QList<IrcMessage> others;   // lines the fold does not take: handled one by one
    const QString server1 = batch.parameters.value(0), server2 = batch.parameters.value(1);
    bool alive = true;
    if (batch.type == QLatin1String("netsplit")) {
        QStringList nicks;
        for (const IrcMessage &line : batch.lines) {
            if (commandOf(line) != QLatin1String("QUIT")) {
                others.append(line);
                continue;
            }
            nicks.append(senderOf(line));
            m_users.forget(nicks.last());
        }
        alive = nicks.isEmpty() || raise([=, this] { Q_EMIT onNetsplit(server1, server2, nicks); });
    } else if (batch.type == QLatin1String("netjoin")) {
        QStringList nicks, channels;
        for (const IrcMessage &line : batch.lines) {
            if (commandOf(line) != QLatin1String("JOIN")) {
                others.append(line);
                continue;
            }
            nicks.append(senderOf(line));
            channels.append(line.params.value(0));
            if (hasCapability(QStringLiteral("extended-join")) && line.params.size() > 1)
                m_users.setAccount(nicks.last(), line.params.at(1));
        }
        alive = nicks.isEmpty() || raise([=, this] { Q_EMIT onNetjoin(server1, server2, nicks, channels); });
    } else if (batch.type == QLatin1String("chathistory")) {
        QList<IrcHistoryLine> lines;
        for (const IrcMessage &line : batch.lines) {
            const QString command = commandOf(line);
            // Only messages: past joins, parts and modes must not change today's state.
            if ((command != QLatin1String("PRIVMSG") && command != QLatin1String("NOTICE")) || isIgnored(line))
                continue;
            lines.append(historyLine(line));
        }
        const QString target = server1;
        alive = raise([=, this] { Q_EMIT onHistoryBatch(target, lines); });
    } else if (batch.type == QLatin1String("labeled-response")) {
        alive = deliverLabeled(batch.label, batch.lines);
    }
    const quint64 generation = m_generation;
    for (const IrcMessage &line : std::as_const(others)) {
        if (!alive || generation != m_generation)
            return false;
        alive = handleMessage(line);
    }
    return alive;
}

IrcHistoryLine IrcEngine::historyLine(const IrcMessage &message) const
{
    IrcHistoryLine line;
    line.msgid = message.tags.value(QStringLiteral("msgid"));
    line.time = QDateTime::fromString(message.tags.value(QStringLiteral("time")), Qt::ISODateWithMs);
    line.sender = senderOf(message);
    line.prefix = message.prefix;
    line.command = commandOf(message);
    line.target = message.params.value(0);
    line.text = message.params.value(1);
    line.account = message.tags.value(QStringLiteral("account"));
    return line;
}

// Replies to one labelled request, handled together: their events read replyLabel().
bool IrcEngine::deliverLabeled(const QString &label, const QList<IrcMessage> &lines)
{
    const bool ours = m_pendingLabels.remove(label);
    const quint64 generation = m_generation;
    for (const IrcMessage &line : lines) {
        if (ours)
            m_replyLabel = label;
        const bool alive = dispatchTimed(line);
        if (!alive || generation != m_generation)
            return false;
        m_replyLabel.clear();
    }
    return !ours || raise([=, this] { Q_EMIT onLabeledReplyDone(label); });
}

// An acknowledgement (ACK) or other line that needs no event of its own.
bool IrcEngine::handleQuietly(const IrcMessage &)
{
    return true;
}

QString IrcEngine::sendLabeled(const QString &line)
{
    QString text = line;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (!hasCapability(QStringLiteral("labeled-response")) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r')) || text.isEmpty()) {
        SendData(text);
        return QString();
    }
    const QString label = QStringLiteral("tv%1").arg(++m_labelCounter);
    constexpr qsizetype MaxPendingLabels = 1000;   // unanswered requests cannot pile up
    if (m_pendingLabels.size() >= MaxPendingLabels)
        m_pendingLabels.clear();
    m_pendingLabels.insert(label);
    // A line of our own that already has tags gets the label among them.
    if (text.startsWith(QLatin1Char('@')))
        SendData(QStringLiteral("@label=%1;%2").arg(label, text.mid(1)));
    else
        SendData(QStringLiteral("@label=%1 %2").arg(label, text));
    return label;
}
