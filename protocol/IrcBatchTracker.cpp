#include "protocol/IrcBatchTracker.h"

bool IrcBatchTracker::isFolded(const QString &type)
{
    return type == QLatin1String("netsplit") || type == QLatin1String("netjoin")
           || type == QLatin1String("chathistory") || type == QLatin1String("labeled-response");
}

void IrcBatchTracker::handleBatchLine(const IrcMessage &message, QList<Batch> &closed)
{
    const QString reference = message.params.value(0);
    if (reference.size() < 2)
        return;
    const QString name = reference.mid(1);
    if (reference.startsWith(QLatin1Char('-'))) {
        const qsizetype at = indexOf(name);
        if (at >= 0)
            closed.append(m_open.takeAt(at));
        return;
    }
    if (!reference.startsWith(QLatin1Char('+')) || indexOf(name) >= 0)
        return;
    if (m_open.size() >= MaxOpen)
        closed.append(m_open.takeFirst());
    Batch batch;
    batch.reference = name;
    batch.type = message.params.value(1).toLower();
    batch.parameters = message.params.mid(2);
    batch.label = message.tags.value(QStringLiteral("label"));
    batch.age.start();
    m_open.append(batch);
}

bool IrcBatchTracker::collect(const IrcMessage &message, QList<Batch> &closed)
{
    const auto tag = message.tags.constFind(QStringLiteral("batch"));
    if (tag == message.tags.cend())
        return false;
    const qsizetype at = indexOf(tag.value());
    if (at < 0 || !isFolded(m_open.at(at).type))
        return false;
    m_open[at].lines.append(message);
    if (m_open.at(at).lines.size() >= MaxLines)
        closed.append(m_open.takeAt(at));
    return true;
}

QList<IrcBatchTracker::Batch> IrcBatchTracker::takeExpired()
{
    QList<Batch> expired;
    for (qsizetype i = 0; i < m_open.size();) {
        if (m_open.at(i).age.hasExpired(m_maxAgeMs))
            expired.append(m_open.takeAt(i));
        else
            ++i;
    }
    return expired;
}

int IrcBatchTracker::msUntilExpiry() const
{
    qint64 soonest = -1;
    for (const Batch &batch : m_open) {
        if (!isFolded(batch.type))
            continue;
        const qint64 left = qMax<qint64>(0, m_maxAgeMs - batch.age.elapsed());
        soonest = soonest < 0 ? left : qMin(soonest, left);
    }
    return int(soonest);
}

qsizetype IrcBatchTracker::indexOf(const QString &reference) const
{
    for (qsizetype i = 0; i < m_open.size(); ++i) {
        if (m_open.at(i).reference == reference)
            return i;
    }
    return -1;
}
