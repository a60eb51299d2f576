#include "core/RecentSpeakers.h"

void RecentSpeakers::spoke(const QString &channel, const QString &nick)
{
    QList<Speaker> &speakers = speakersOf(channel);
    if (!speakers.isEmpty() && speakers.first().nick == nick)
        return;   // the usual case in a conversation: nothing to move
    const size_t hash = qHash(nick);
    for (qsizetype i = 0; i < speakers.size(); ++i) {
        if (speakers.at(i).hash == hash && speakers.at(i).nick == nick) {
            speakers.remove(i);
            break;
        }
    }
    speakers.prepend({hash, nick});
    if (speakers.size() > PerChannel)
        speakers.removeLast();
}

QStringList RecentSpeakers::of(const QString &channel) const
{
    QStringList nicks;
    for (const Speaker &speaker : m_byChannel.value(channel.toCaseFolded()))
        nicks.append(speaker.nick);
    return nicks;
}

void RecentSpeakers::forget(const QString &channel)
{
    m_byChannel.remove(channel.toCaseFolded());
    m_last = nullptr;
}

QList<RecentSpeakers::Speaker> &RecentSpeakers::speakersOf(const QString &channel)
{
    if (!m_last || channel != m_lastChannel) {
        m_last = &m_byChannel[channel.toCaseFolded()];   // no other entry is held meanwhile
        m_lastChannel = channel;
    }
    return *m_last;
}
