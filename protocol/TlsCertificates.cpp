#include "protocol/TlsCertificates.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <cctype>

QString NormalizedFingerprint(const QString &text)
{
    QString hex;
    for (const QChar c : text) {
        if (c == QLatin1Char(':') || c.isSpace())
            continue;
        if (c.unicode() > 0x7f || !std::isxdigit(c.unicode()))
            return QString();
        hex.append(c.toLower());
    }
    return hex.size() == 64 ? hex : QString();
}

QString FingerprintOf(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

QString ReadableFingerprint(const QString &normalized)
{
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < normalized.size(); i += 2)
        pairs.append(normalized.mid(i, 2).toUpper());
    return pairs.join(QLatin1Char(':'));
}

namespace {
QString NameOf(const QStringList &commonNames, const QStringList &organizations)
{
    QStringList parts = commonNames;
    parts.append(organizations);
    return parts.isEmpty() ? QStringLiteral("(none)") : parts.join(QStringLiteral(", "));
}
} // namespace

QString CertificateDetails(const QSslCertificate &certificate, const QList<QSslError> &errors)
{
    QStringList problems;
    for (const QSslError &error : errors)
        if (!problems.contains(error.errorString()))
            problems.append(error.errorString());
    return QStringLiteral("Subject: %1\nIssuer: %2\nValid from: %3\nValid until: %4\nSHA-256: %5\nProblem: %6")
        .arg(NameOf(certificate.subjectInfo(QSslCertificate::CommonName),
                    certificate.subjectInfo(QSslCertificate::Organization)),
             NameOf(certificate.issuerInfo(QSslCertificate::CommonName),
                    certificate.issuerInfo(QSslCertificate::Organization)),
             certificate.effectiveDate().toUTC().toString(Qt::ISODate),
             certificate.expiryDate().toUTC().toString(Qt::ISODate),
             ReadableFingerprint(FingerprintOf(certificate)), problems.join(QStringLiteral("; ")));
}

CertificateVerdict JudgeCertificate(bool verified, const QString &fingerprint, const QString &trusted)
{
    if (!trusted.isEmpty())
        return fingerprint == trusted ? CertificateVerdict::Accept : CertificateVerdict::Mismatch;
    return verified ? CertificateVerdict::Accept : CertificateVerdict::Ask;
}

ClientCertificate LoadClientCertificate(const QString &path)
{
    ClientCertificate result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read the client certificate %1: %2").arg(path, file.errorString());
        return result;
    }
    const QByteArray pem = file.readAll();
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.isEmpty()) {
        result.error = QStringLiteral("No certificate in %1").arg(path);
        return result;
    }
    result.certificate = certificates.constFirst();
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) {
            result.key = key;
            return result;
        }
    }
    result.error = QStringLiteral("No unencrypted private key in %1").arg(path);
    return result;
}
