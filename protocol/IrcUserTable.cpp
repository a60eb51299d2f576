#include "protocol/IrcUserTable.h"

void IrcUserTable::seen(const QString &prefix)
{
    const qsizetype bang = prefix.indexOf(QLatin1Char('!'));
    const qsizetype at = prefix.indexOf(QLatin1Char('@'), bang + 1);
    if (bang <= 0 || at < 0)
        return;
    setHost(prefix.left(bang), prefix.mid(bang + 1, at - bang - 1), prefix.mid(at + 1));
}

namespace {
constexpr qsizetype MaxUsers = 20000;   // a server cannot make the table grow without bound
} // namespace

IrcUserTable::User &IrcUserTable::entry(const QString &nick)
{
    const QString key = nick.toLower();
    if (m_users.size() >= MaxUsers && !m_users.contains(key))
        m_users.clear();
    return m_users[key];
}

void IrcUserTable::setHost(const QString &nick, const QString &user, const QString &host)
{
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
    const User entry = m_users.take(oldNick.toLower());
    m_users.insert(newNick.toLower(), entry);
}

void IrcUserTable::forget(const QString &nick)
{
    m_users.remove(nick.toLower());
}
