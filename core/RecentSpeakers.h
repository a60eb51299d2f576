#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Who spoke last in each channel, newest first, a few per channel: nick completion offers them
// before the rest of the nick list.
class RecentSpeakers
{
public:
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
    QHash<QString, QList<Speaker>> m_byChannel;   // folded channel -> speakers, newest first
};
