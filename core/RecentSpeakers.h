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
    QHash<QString, QStringList> m_byChannel;   // folded channel -> nicks, newest first
};
