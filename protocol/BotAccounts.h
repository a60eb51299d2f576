#pragma once

#include "text/IniFile.h"

#include <QString>
#include <QStringList>

// The accounts that may log in to the bot, kept in the [BOTACCOUNTS] section of tarvex2.ini:
// one key per account name, value "level:iterations:salthex:hashhex", where hash is
// PBKDF2-HMAC-SHA256 of the password with a random 16-byte salt. The password itself is never
// stored. The file is read at every call, so changes made by the Bot Setup dialog count at once.
class BotAccounts
{
public:
    static constexpr int DefaultIterations = 100000;
    static constexpr int MinIterations = 1000;
    static constexpr int MaxIterations = 5000000;  // a larger count in the file is not honoured
    static constexpr int SaltBytes = 16;
    static constexpr int HashBytes = 32;
    static QString section() { return QStringLiteral("BOTACCOUNTS"); }

    explicit BotAccounts(const QString &iniPath);

    // "iterations:salthex:hashhex" for the password, with a new random salt.
    static QString hashPassword(const QString &password, int iterations = DefaultIterations);
    // Checks a password against a stored value, with or without its leading "level:".
    // The comparison takes the same time wherever the hashes differ.
    static bool verify(const QString &stored, const QString &password);
    // Names that can be INI keys and bot user names: 1 to 32 letters, digits, "_", "-", ".".
    static bool isValidName(const QString &name);

    QStringList list() const;
    bool contains(const QString &name) const;
    // The account's access level, or -1 when there is no such account.
    int level(const QString &name) const;
    // Adds the account or gives it a new password and level. False for an invalid name, a
    // negative level or a file that cannot be written.
    bool setAccount(const QString &name, const QString &password, int level, int iterations = DefaultIterations);
    bool setLevel(const QString &name, int level);
    bool remove(const QString &name);
    // A login: true when the account exists and the password is right; its level in *level.
    // An unknown name costs as much time as a wrong password.
    bool check(const QString &name, const QString &password, int *level = nullptr) const;

private:
    IniFile m_ini;
};
