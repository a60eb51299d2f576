#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What a server's "sts" capability value says ("port=6697,duration=2592000"): the TLS port to
// move to from a plain connection, and how long (seconds) to keep using TLS; -1 when absent or
// not a number.
struct StsAdvertisement {
    int port = -1;
    qint64 duration = -1;

    static StsAdvertisement parse(const QString &value);
};

// Strict transport security policies, one per host, kept in an INI file of their own: while a
// policy lasts, the host is reached only with TLS on the port it was last reached on securely.
// Every change is written at once.
class StsPolicyStore
{
public:
    struct Policy {
        int port = 0;
        QDateTime expires;   // UTC
    };

    explicit StsPolicyStore(const QString &path);

    QString path() const { return m_path; }

    // The host's policy (host names are folded to lower case); an expired one is removed.
    std::optional<Policy> policy(const QString &host, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Stores or renews the policy for `durationSeconds` from now; 0 removes it. False when the
    // file cannot be written (errorString() says why).
    bool store(const QString &host, int port, qint64 durationSeconds,
               const QDateTime &now = QDateTime::currentDateTimeUtc());
    bool remove(const QString &host);
    QString errorString() const { return m_error; }

private:
    bool write(const QString &host, const std::optional<Policy> &policy);

    QString m_path;
    QString m_error;
};
