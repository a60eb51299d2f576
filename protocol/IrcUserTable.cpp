#include "protocol/IrcUserTable.h"

namespace {
constexpr qsizetype MaxUsers = 20000;   // a server cannot make the table grow without bound
constexpr qsizetype MaxSeenPrefixes = 4096;
} // namespace

void IrcUserTable::seen(const QString &prefix)
{
    // Every line of a busy channel names its sender: one look-up when nothing changed.
    if (m_seenPrefixes.contains(prefix))
        return;
    const qsizetype bang = prefix.indexOf(QLatin1Char('!'));
    const qsizetype at = prefix.indexOf(QLatin1Char('@'), bang + 1);
    if (bang <= 0 || at < 0)
        return;
    User &user = entry(prefix.left(bang));
    user.user = prefix.mid(bang + 1, at - bang - 1);
    user.host = prefix.mid(at + 1);
    if (m_seenPrefixes.size() >= MaxSeenPrefixes)
        m_seenPrefixes.clear();
    m_seenPrefixes.insert(prefix);
}

IrcUserTable::User &IrcUserTable::entry(const QString &nick)
{
    const QString key = nick.toLower();
    if (m_users.size() >= MaxUsers && !m_users.contains(key))
        clear();
    return m_users[key];
}

void IrcUserTable::setHost(const QString &nick, const QString &user, const QString &host)
{
    m_seenPrefixes.clear();
    User &entry = this->entry(nick);
    entry.user = user;
    entry.host = host;
}

void IrcUserTable::setAccount(const QString &nick, const QString &account)
{
    entry(nick).account = account == QLatin1String("*") ? QString() : account;
}

void IrcUserTable::setAway(const QString &nick, bool away)
{
    entry(nick).away = away;
}

void IrcUserTable::setRealName(const QString &nick, const QString &realName)
{
    entry(nick).realName = realName;
}

void IrcUserTable::renamed(const QString &oldNick, const QString &newNick)
{
    m_seenPrefixes.clear();
    const User entry = m_users.take(oldNick.toLower());
    m_users.insert(newNick.toLower(), entry);
}

void IrcUserTable::forget(const QString &nick)
{
    m_seenPrefixes.clear();
    m_users.remove(nick.toLower());
}
