#include "protocol/StsPolicyStore.h"

#include <QSettings>

namespace {
// Longer policies are kept this long (about 30 years): far enough, and safe for date arithmetic.
constexpr qint64 MaxDurationSeconds = 30LL * 366 * 24 * 3600;

QString hostKey(const QString &host)
{
    return host.trimmed().toLower();
}
} // namespace

StsAdvertisement StsAdvertisement::parse(const QString &value)
{
    StsAdvertisement advertisement;
    for (const QString &item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        const QString number = item.section(QLatin1Char('='), 1);
        bool ok = false;
        if (key == QLatin1String("port")) {
            const int port = number.toInt(&ok);
            if (ok && port > 0 && port < 65536)
                advertisement.port = port;
        } else if (key == QLatin1String("duration")) {
            const qint64 duration = number.toLongLong(&ok);
            if (ok && duration >= 0)
                advertisement.duration = qMin(duration, MaxDurationSeconds);
        }
    }
    return advertisement;
}

StsPolicyStore::StsPolicyStore(const QString &path) : m_path(path) {}

std::optional<StsPolicyStore::Policy> StsPolicyStore::policy(const QString &host, const QDateTime &now)
{
    const QString key = hostKey(host);
    if (key.isEmpty())
        return std::nullopt;
    QSettings settings(m_path, QSettings::IniFormat);
    settings.beginGroup(key);
    Policy policy;
    policy.port = settings.value(QStringLiteral("port")).toInt();
    policy.expires = QDateTime::fromString(settings.value(QStringLiteral("expires")).toString(), Qt::ISODate);
    settings.endGroup();
    if (!policy.expires.isValid() || policy.port <= 0 || policy.port > 65535)
        return std::nullopt;
    if (policy.expires <= now) {
        write(key, std::nullopt);
        return std::nullopt;
    }
    return policy;
}

bool StsPolicyStore::store(const QString &host, int port, qint64 durationSeconds, const QDateTime &now)
{
    if (durationSeconds <= 0)
        return remove(host);
    const QDateTime expires = now.toUTC().addSecs(qMin(durationSeconds, MaxDurationSeconds));
    return write(hostKey(host), Policy{port, expires});
}

bool StsPolicyStore::remove(const QString &host)
{
    return write(hostKey(host), std::nullopt);
}

bool StsPolicyStore::write(const QString &key, const std::optional<Policy> &policy)
{
    if (key.isEmpty())
        return true;
    QSettings settings(m_path, QSettings::IniFormat);
    if (policy) {
        settings.beginGroup(key);
        settings.setValue(QStringLiteral("port"), policy->port);
        settings.setValue(QStringLiteral("expires"), policy->expires.toString(Qt::ISODate));
        settings.endGroup();
    } else {
        if (!settings.childGroups().contains(key))
            return true;
        settings.remove(key);
    }
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        m_error = QStringLiteral("cannot write %1").arg(m_path);
        return false;
    }
    m_error.clear();
    return true;
}
