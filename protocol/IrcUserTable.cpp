#include "protocol/IrcUserTable.h"

#include <utility>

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
    unsee(user);
    user.user = prefix.mid(bang + 1, at - bang - 1);
    user.host = prefix.mid(at + 1);
    if (m_seenPrefixes.size() >= MaxSeenPrefixes) {
        for (User &other : m_users)
            other.seenPrefix.clear();
        m_seenPrefixes.clear();
    }
    user.seenPrefix = prefix;
    m_seenPrefixes.insert(prefix);
}

IrcUserTable::User &IrcUserTable::entry(const QString &nick)
{
    const QString key = nick.toLower();
    if (m_users.size() >= MaxUsers && !m_users.contains(key))
        clear();
    return m_users[key];
}

void IrcUserTable::unsee(User &user)
{
    if (!user.seenPrefix.isEmpty())
        m_seenPrefixes.remove(std::exchange(user.seenPrefix, QString()));
}

void IrcUserTable::setHost(const QString &nick, const QString &user, const QString &host)
{
    User &entry = this->entry(nick);
    unsee(entry);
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
    User entry = m_users.take(oldNick.toLower());
    unsee(entry);
    const auto existing = m_users.find(newNick.toLower());
    if (existing != m_users.end())
        unsee(existing.value());
    m_users.insert(newNick.toLower(), entry);
}

void IrcUserTable::forget(const QString &nick)
{
    const auto user = m_users.find(nick.toLower());
    if (user == m_users.end())
        return;
    unsee(user.value());
    m_users.erase(user);
}
