#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The SASL mechanisms the session speaks, and how their messages travel in AUTHENTICATE lines.

// The AUTHENTICATE parameters carrying one client message: base64 in pieces of 400 bytes; a
// last piece of exactly 400 bytes is followed by "+", and an empty message is a single "+".
QList<QByteArray> AuthenticateChunks(const QByteArray &message);

// PLAIN: authorization identity, account and password, NUL-separated. The identity is the account
// itself: servers that follow RFC 4616 strictly refuse an empty one.
QByteArray SaslPlainMessage(const QString &account, const QString &password);

// SCRAM-SHA-256 (RFC 5802 with SHA-256, RFC 7677), client side.
class ScramSha256
{
public:
    // `nonce` is for tests; normally a fresh random one is made.
    ScramSha256(const QString &account, const QString &password, const QByteArray &nonce = QByteArray());

    QByteArray clientFirst() const;
    // The client's proof for the server's first message; empty when that message is malformed
    // (no nonce that extends ours, no salt, an iteration count below 1 or absurdly high).
    QByteArray clientFinal(const QByteArray &serverFirst);
    // True when the server's final message carries the signature only a server that knows the
    // password can make. An "e=" error or a wrong signature gives false.
    bool verifyServerFinal(const QByteArray &serverFinal) const;
    QString error() const { return m_error; }

private:
    QByteArray m_user;        // the account with "=" and "," escaped
    QByteArray m_password;
    QByteArray m_nonce;
    QByteArray m_clientFirstBare;
    QByteArray m_serverSignature;
    QString m_error;
};
