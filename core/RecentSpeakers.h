#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Who spoke last in each channel, newest first, a few per channel: nick completion offers them
// before the rest of the nick list.
class RecentSpeakers
{
public:
    RecentSpeakers() = default;
    RecentSpeakers(const RecentSpeakers &) = delete;   // it holds a place in its own table
    RecentSpeakers &operator=(const RecentSpeakers &) = delete;

    void spoke(const QString &channel, const QString &nick);
    QStringList of(const QString &channel) const;
    void forget(const QString &channel);

    static constexpr int PerChannel = 20;

private:
    // A nick with its hash: a flood from many senders looks through the whole list on every
    // line, and comparing hashes first spares most string comparisons.
    struct Speaker {
        size_t hash;
        QString nick;
    };
    // The list of the channel named last, found again without folding its name: a flood's lines
    // come in runs from one channel.
    QList<Speaker> &speakersOf(const QString &channel);

    QHash<QString, QList<Speaker>> m_byChannel;   // folded channel -> speakers, newest first
    QString m_lastChannel;
    QList<Speaker> *m_last = nullptr;   // m_lastChannel's list, until the table changes
};
