#pragma once

#include <QHash>
#include <QString>

#include <functional>

// Failed bot logins, counted per host and per account (not per connection, so hanging up does
// not start afresh). Every answer to a login from a host waits out that host's current delay,
// right password or wrong, so that the delay cannot be told from the answer; the delay doubles
// with each failure. After LockoutFailures failures a host, and an account, is locked out for
// LockoutMs: no login from it, or to it, succeeds meanwhile. The table is bounded: when full,
// entries that no longer delay or lock anything go first, then the oldest single one that
// locks nothing; it is never cleared all at once.
class BotLoginThrottle
{
public:
    static constexpr int LockoutFailures = 5;
    static constexpr qint64 LockoutMs = 15 * 60 * 1000;
    static constexpr qint64 MaxDelayMs = 60 * 1000;
    static constexpr int MaxEntries = 4096;

    BotLoginThrottle();

    void setBaseDelay(int ms) { m_baseDelayMs = ms >= 0 ? ms : 0; }
    int baseDelay() const { return m_baseDelayMs; }
    // Milliseconds of a monotonic clock; tests replace it.
    void setClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }

    // How long the answer to a login from this host must wait.
    qint64 delayFor(const QString &host) const;
    // Milliseconds of lockout left for this host or this account (0: none).
    qint64 lockoutLeft(const QString &host, const QString &account) const;
    // Counts a failure against both; returns the failures of the host and the account, the larger.
    int recordFailure(const QString &host, const QString &account);
    // A right password outside a lockout: that host and account start afresh.
    void recordSuccess(const QString &host, const QString &account);
    int entries() const { return int(m_entries.size()); }

private:
    struct Entry {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 lockedUntil = 0;
    };
    static QString hostKey(const QString &host) { return QStringLiteral("host:") + host; }
    static QString accountKey(const QString &account) { return QStringLiteral("account:") + account.toLower(); }
    int fail(const QString &key, qint64 now);
    bool isStale(const Entry &entry, qint64 now) const;
    void makeRoom(qint64 now);

    QHash<QString, Entry> m_entries;
    std::function<qint64()> m_now;
    int m_baseDelayMs = 1000;
};
