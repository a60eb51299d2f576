#include "protocol/IrcEngine.h"

#include "protocol/IrcMessage.h"
#include "protocol/IrcNumerics.h"

// MONITOR (IRCv3): the server tells when the nicks on the list come and go, in place of polling
// with ISON.

using namespace IrcNumeric;

namespace {
constexpr qsizetype MaxTargetsPerLine = 400;   // bytes of targets in one MONITOR line

// "nick!user@host" or "nick" entries of a 730/731 reply, as nicks.
QStringList nicksOf(const QString &targets)
{
    QStringList nicks;
    for (const QString &target : targets.split(QLatin1Char(','), Qt::SkipEmptyParts))
        nicks.append(IrcMessage::nickOf(target.trimmed()));
    nicks.removeAll(QString());
    return nicks;
}
} // namespace

IrcEngine::MonitorChange IrcEngine::monitorAdd(const QStringList &nicks)
{
    MonitorChange change;
    for (const QString &entry : nicks) {
        const QString nick = entry.trimmed();
        if (nick.isEmpty() || nick.contains(QLatin1Char(',')) || nick.contains(QLatin1Char(' ')))
            continue;
        if (m_monitored.contains(nick.toLower()) || change.done.contains(nick, Qt::CaseInsensitive))
            continue;
        if (m_monitorLimit > 0 && m_monitored.size() >= m_monitorLimit)
            change.overflow.append(nick);
        else {
            m_monitored.insert(nick.toLower(), nick);
            change.done.append(nick);
        }
    }
    sendMonitorLines(QStringLiteral("+"), change.done);
    return change;
}

IrcEngine::MonitorChange IrcEngine::monitorRemove(const QStringList &nicks)
{
    MonitorChange change;
    for (const QString &entry : nicks) {
        const QString nick = entry.trimmed();
        if (m_monitored.remove(nick.toLower()))
            change.done.append(nick);
    }
    sendMonitorLines(QStringLiteral("-"), change.done);
    return change;
}

void IrcEngine::monitorClear()
{
    if (!m_monitored.isEmpty())
        SendData(QStringLiteral("MONITOR C"));
    m_monitored.clear();
}

QStringList IrcEngine::monitoredNicks() const
{
    return m_monitored.values();
}

// As few lines as fit: "MONITOR + a,b,c".
void IrcEngine::sendMonitorLines(const QString &sign, const QStringList &nicks)
{
    QString targets;
    for (const QString &nick : nicks) {
        if (!targets.isEmpty() && targets.size() + nick.size() + 1 > MaxTargetsPerLine) {
            SendData(QStringLiteral("MONITOR %1 %2").arg(sign, targets));
            targets.clear();
        }
        targets += (targets.isEmpty() ? QString() : QStringLiteral(",")) + nick;
    }
    if (!targets.isEmpty())
        SendData(QStringLiteral("MONITOR %1 %2").arg(sign, targets));
}

// 730/731: <me> :targets; 734: <me> <limit> <targets> :text.
bool IrcEngine::handleMonitorReply(const IrcMessage &message, int numeric)
{
    if (numeric == ERR_MONLISTFULL) {
        const int limit = message.params.value(1).toInt();
        const QStringList refused = nicksOf(message.params.value(2));
        for (const QString &nick : refused)
            m_monitored.remove(nick.toLower());
        if (limit > 0)
            m_monitorLimit = limit;
        if (refused.isEmpty())
            return true;
        return raise([=, this] { Q_EMIT onMonitorListFull(limit, refused); });
    }
    const QString targets = message.params.value(message.params.size() - 1);
    if (numeric == RPL_MONONLINE) {
        for (const QString &target : targets.split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_users.seen(target.trimmed());
        const QStringList nicks = nicksOf(targets);
        return nicks.isEmpty() || raise([=, this] { Q_EMIT onMonitorOnline(nicks); });
    }
    const QStringList nicks = nicksOf(targets);
    return nicks.isEmpty() || raise([=, this] { Q_EMIT onMonitorOffline(nicks); });
}
