#include "protocol/BotLoginThrottle.h"

#include <QElapsedTimer>

#include <memory>

BotLoginThrottle::BotLoginThrottle()
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_now = [clock] { return clock->elapsed(); };
}

qint64 BotLoginThrottle::delayFor(const QString &host) const
{
    const auto found = m_entries.constFind(hostKey(host));
    if (found == m_entries.constEnd() || found->failures == 0 || isStale(*found, m_now()))
        return 0;
    return std::min<qint64>(qint64(m_baseDelayMs) << std::min(found->failures - 1, 16), MaxDelayMs);
}

qint64 BotLoginThrottle::lockoutLeft(const QString &host, const QString &account) const
{
    const qint64 now = m_now();
    qint64 left = 0;
    for (const QString &key : {hostKey(host), accountKey(account)}) {
        const auto found = m_entries.constFind(key);
        if (found != m_entries.constEnd())
            left = std::max(left, found->lockedUntil - now);
    }
    return left;
}

int BotLoginThrottle::recordFailure(const QString &host, const QString &account)
{
    const qint64 now = m_now();
    int failures = fail(hostKey(host), now);
    if (!account.isEmpty())
        failures = std::max(failures, fail(accountKey(account), now));
    return failures;
}

int BotLoginThrottle::fail(const QString &key, qint64 now)
{
    if (!m_entries.contains(key))
        makeRoom(now);
    Entry &entry = m_entries[key];
    // A lockout that has run out starts the count afresh.
    if (isStale(entry, now))
        entry = Entry();
    entry.failures += 1;
    entry.lastFailure = now;
    if (entry.failures >= LockoutFailures)
        entry.lockedUntil = now + LockoutMs;
    return entry.failures;
}

void BotLoginThrottle::recordSuccess(const QString &host, const QString &account)
{
    m_entries.remove(hostKey(host));
    m_entries.remove(accountKey(account));
}

bool BotLoginThrottle::isStale(const Entry &entry, qint64 now) const
{
    // Nothing locked, and the last failure long enough ago for its delay to be forgiven.
    return entry.lockedUntil <= now && now - entry.lastFailure >= LockoutMs;
}

void BotLoginThrottle::makeRoom(qint64 now)
{
    if (m_entries.size() < MaxEntries)
        return;
    m_entries.removeIf([this, now](const QHash<QString, Entry>::iterator &it) { return isStale(it.value(), now); });
    if (m_entries.size() < MaxEntries)
        return;
    // The oldest failure goes, and only it; a lockout goes last of all.
    const auto older = [now](const Entry &a, const Entry &b) {
        const bool aLocked = a.lockedUntil > now, bLocked = b.lockedUntil > now;
        return aLocked != bLocked ? bLocked : a.lastFailure < b.lastFailure;
    };
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (older(*it, *oldest))
            oldest = it;
    }
    m_entries.erase(oldest);
}
