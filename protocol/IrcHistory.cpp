#include "protocol/IrcHistory.h"

namespace {
QString msgidKey(const QString &msgid)
{
    return msgid.isEmpty() ? QString() : QLatin1String("id:") + msgid;
}

// Without a time the sender and text alone would match too much: no key.
QString contentKey(const QDateTime &time, const QString &sender, const QString &text)
{
    if (!time.isValid())
        return QString();
    return QLatin1String("at:") + QString::number(time.toMSecsSinceEpoch()) + QLatin1Char('\n') + sender.toLower()
           + QLatin1Char('\n') + text;
}
} // namespace

bool IrcHistoryDedup::isNew(const IrcHistoryLine &line)
{
    return isNew(line.msgid, line.time, line.sender, line.text);
}

bool IrcHistoryDedup::isNew(const QString &msgid, const QDateTime &time, const QString &sender, const QString &text)
{
    const QString byId = msgidKey(msgid), byContent = contentKey(time, sender, text);
    if ((!byId.isEmpty() && m_keys.contains(byId)) || (!byContent.isEmpty() && m_keys.contains(byContent)))
        return false;
    for (const QString &key : {byId, byContent}) {
        if (!key.isEmpty())
            ++m_keys[key];
    }
    m_order.enqueue({byId, byContent});
    while (m_order.size() > m_capacity) {
        const auto [oldId, oldContent] = m_order.dequeue();
        forget(oldId);
        forget(oldContent);
    }
    return true;
}

void IrcHistoryDedup::clear()
{
    m_keys.clear();
    m_order.clear();
}

void IrcHistoryDedup::forget(const QString &key)
{
    const auto it = m_keys.find(key);
    if (it != m_keys.end() && --it.value() <= 0)
        m_keys.erase(it);
}
