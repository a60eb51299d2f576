#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QSslKey>
#include <QString>

// Server certificates the user trusts by fingerprint, and the client certificate the session
// presents.

// A SHA-256 fingerprint in the one form we compare: 64 lower-case hex digits. Colons, blanks and
// letter case of the input do not matter; anything else that is not 32 bytes of hex gives "".
QString NormalizedFingerprint(const QString &text);

// The certificate's SHA-256 fingerprint, normalized.
QString FingerprintOf(const QSslCertificate &certificate);

// "AB:CD:..." for people to read.
QString ReadableFingerprint(const QString &normalized);

// What the user is shown when the certificate cannot be verified: subject, issuer, validity
// dates, SHA-256 fingerprint and why the check failed, one item a line.
QString CertificateDetails(const QSslCertificate &certificate, const QList<QSslError> &errors);

// How a session treats the server's certificate.
enum class CertificateVerdict {
    Accept,     // verified, or the fingerprint the user trusts
    Mismatch,   // the user trusts another certificate for this server: refuse
    Ask,        // not verified and not trusted yet: the user decides
};
// `verified`: the trust store and the host name check passed. `trusted`: the normalized
// fingerprint the user accepted for this server ("" for none). A trusted fingerprint wins over
// the trust store both ways: it is accepted unverified, and another certificate is refused.
CertificateVerdict JudgeCertificate(bool verified, const QString &fingerprint, const QString &trusted);

// A PEM file holding a certificate and its private key (RSA, EC or DSA, unencrypted).
struct ClientCertificate {
    QSslCertificate certificate;
    QSslKey key;
    QString error;   // why it could not be used; empty on success
    bool isValid() const { return error.isEmpty(); }
};
ClientCertificate LoadClientCertificate(const QString &path);
