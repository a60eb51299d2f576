#include "core/RecentSpeakers.h"

void RecentSpeakers::spoke(const QString &channel, const QString &nick)
{
    QStringList &nicks = m_byChannel[channel.toCaseFolded()];
    if (!nicks.isEmpty() && nicks.first() == nick)
        return;   // the usual case in a conversation: nothing to move
    nicks.removeOne(nick);
    nicks.prepend(nick);
    if (nicks.size() > PerChannel)
        nicks.removeLast();
}

QStringList RecentSpeakers::of(const QString &channel) const
{
    return m_byChannel.value(channel.toCaseFolded());
}

void RecentSpeakers::forget(const QString &channel)
{
    m_byChannel.remove(channel.toCaseFolded());
}
