#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// What the session knows of the users it sees: user name, host, account and away state, kept
// current from message prefixes, names replies with user@host, JOIN with the account
// (extended-join) or account tag, CHGHOST, ACCOUNT, AWAY, SETNAME, WHOIS, WHOX, NICK and QUIT. Nicks are compared without case.
class IrcUserTable
{
public:
    struct User {
        QString user, host;
        QString account;   // "" when not logged in or not known
        QString realName;  // from WHOX and SETNAME; "" when not known
        bool away = false;
        QString seenPrefix;   // the prefix user and host were last taken from, while they hold
    };

    // From a "nick!user@host" prefix or names entry; a bare nick changes nothing.
    void seen(const QString &prefix);
    void setHost(const QString &nick, const QString &user, const QString &host);
    void setAccount(const QString &nick, const QString &account);   // "*" means none
    void setAway(const QString &nick, bool away);
    void setRealName(const QString &nick, const QString &realName);
    void renamed(const QString &oldNick, const QString &newNick);
    void forget(const QString &nick);
    void clear()
    {
        m_users.clear();
        m_seenPrefixes.clear();
    }

    // A copy: empty fields for an unknown nick.
    User user(const QString &nick) const { return m_users.value(nick.toLower()); }

private:
    User &entry(const QString &nick);   // created when missing; the table is bounded
    void unsee(User &user);             // its user and host no longer come from its prefix

    QHash<QString, User> m_users;   // by lower-case nick
    // Prefixes whose nick's user and host the table holds as they are (each its user's
    // seenPrefix): a prefix leaves when its user's host changes by another way, the user is
    // renamed or forgotten, so that the other users' stay.
    QSet<QString> m_seenPrefixes;
};
