#include "protocol/BotAccounts.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
struct StoredHash
{
    int level = -1;
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
    bool valid() const { return level >= 0 && !salt.isEmpty() && hash.size() == BotAccounts::HashBytes; }
};

// "level:iterations:salthex:hashhex"; a value without the level gets level 0.
StoredHash parse(const QString &stored)
{
    QStringList parts = stored.split(QLatin1Char(':'));
    if (parts.size() == 3)
        parts.prepend(QStringLiteral("0"));
    StoredHash result;
    if (parts.size() != 4)
        return result;
    bool levelOk = false, iterationsOk = false;
    const int level = parts[0].toInt(&levelOk);
    const int iterations = parts[1].toInt(&iterationsOk);
    if (!levelOk || !iterationsOk || level < 0 || iterations < BotAccounts::MinIterations
        || iterations > BotAccounts::MaxIterations)
        return result;
    result.level = level;
    result.iterations = iterations;
    result.salt = QByteArray::fromHex(parts[2].toLatin1());
    result.hash = QByteArray::fromHex(parts[3].toLatin1());
    return result;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              BotAccounts::HashBytes);
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}
} // namespace

BotAccounts::BotAccounts(const QString &iniPath) : m_ini(iniPath) {}

QString BotAccounts::hashPassword(const QString &password, int iterations)
{
    iterations = std::clamp(iterations, MinIterations, MaxIterations);
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return QStringLiteral("%1:%2:%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(password, salt, iterations).toHex()));
}

bool BotAccounts::verify(const QString &stored, const QString &password)
{
    const StoredHash parsed = parse(stored);
    if (!parsed.valid())
        return false;
    return equalInConstantTime(derive(password, parsed.salt, parsed.iterations), parsed.hash);
}

bool BotAccounts::isValidName(const QString &name)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_.-]{1,32}$"));
    return allowed.match(name).hasMatch();
}

QStringList BotAccounts::list() const
{
    QStringList names;
    const QStringList keys = m_ini.keys(section());
    for (const QString &key : keys) {
        if (isValidName(key) && parse(m_ini.read(section(), key)).valid())
            names << key;
    }
    return names;
}

bool BotAccounts::contains(const QString &name) const
{
    return level(name) >= 0;
}

int BotAccounts::level(const QString &name) const
{
    if (!isValidName(name))
        return -1;
    const StoredHash parsed = parse(m_ini.read(section(), name));
    return parsed.valid() ? parsed.level : -1;
}

bool BotAccounts::setAccount(const QString &name, const QString &password, int level, int iterations)
{
    if (!isValidName(name) || level < 0)
        return false;
    return m_ini.write(section(), name, QStringLiteral("%1:%2").arg(level).arg(hashPassword(password, iterations)));
}

bool BotAccounts::setLevel(const QString &name, int level)
{
    if (!isValidName(name) || level < 0)
        return false;
    const QString stored = m_ini.read(section(), name);
    if (!parse(stored).valid())
        return false;
    return m_ini.write(section(), name, QString::number(level) + stored.mid(stored.indexOf(QLatin1Char(':'))));
}

bool BotAccounts::remove(const QString &name)
{
    return isValidName(name) && m_ini.removeKey(section(), name);
}

bool BotAccounts::check(const QString &name, const QString &password, int *level) const
{
    const StoredHash parsed = isValidName(name) ? parse(m_ini.read(section(), name)) : StoredHash();
    if (!parsed.valid()) {
        // The same work as for a real account, so that timing does not tell which names exist.
        static const QByteArray dummySalt(SaltBytes, 'x');
        derive(password, dummySalt, DefaultIterations);
        return false;
    }
    if (!equalInConstantTime(derive(password, parsed.salt, parsed.iterations), parsed.hash))
        return false;
    if (level)
        *level = parsed.level;
    return true;
}
