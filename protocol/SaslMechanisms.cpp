#include "protocol/SaslMechanisms.h"

#include <QCryptographicHash>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {
constexpr qsizetype ChunkSize = 400;
constexpr int MaxIterations = 1000000;   // more would freeze the client for long

// The attributes of a SCRAM message: "r=...,s=...,i=...".
QMap<char, QByteArray> ScramAttributes(const QByteArray &message)
{
    QMap<char, QByteArray> attributes;
    for (const QByteArray &part : message.split(',')) {
        if (part.size() >= 2 && part.at(1) == '=')
            attributes.insert(part.at(0), part.mid(2));
    }
    return attributes;
}

QByteArray Hmac(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

QByteArray Sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}
} // namespace

QList<QByteArray> AuthenticateChunks(const QByteArray &message)
{
    const QByteArray encoded = message.toBase64();
    QList<QByteArray> chunks;
    for (qsizetype start = 0; start < encoded.size(); start += ChunkSize)
        chunks.append(encoded.mid(start, ChunkSize));
    if (encoded.isEmpty() || encoded.size() % ChunkSize == 0)
        chunks.append(QByteArrayLiteral("+"));
    return chunks;
}

QByteArray SaslPlainMessage(const QString &account, const QString &password)
{
    const QByteArray identity = account.toUtf8();
    return identity + '\0' + identity + '\0' + password.toUtf8();
}

ScramSha256::ScramSha256(const QString &account, const QString &password, const QByteArray &nonce)
    : m_password(password.toUtf8()), m_nonce(nonce)
{
    m_user = account.toUtf8().replace("=", "=3D").replace(",", "=2C");
    if (m_nonce.isEmpty()) {
        QByteArray random(24, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
        m_nonce = random.toBase64();
    }
    m_clientFirstBare = "n=" + m_user + ",r=" + m_nonce;
}

QByteArray ScramSha256::clientFirst() const
{
    return "n,," + m_clientFirstBare;
}

QByteArray ScramSha256::clientFinal(const QByteArray &serverFirst)
{
    const QMap<char, QByteArray> attributes = ScramAttributes(serverFirst);
    const QByteArray nonce = attributes.value('r');
    const QByteArray salt = QByteArray::fromBase64(attributes.value('s'));
    bool ok = false;
    const int iterations = attributes.value('i').toInt(&ok);
    if (attributes.contains('e')) {
        m_error = QStringLiteral("the server refused: %1").arg(QString::fromUtf8(attributes.value('e')));
        return QByteArray();
    }
    if (!nonce.startsWith(m_nonce) || nonce.size() == m_nonce.size() || salt.isEmpty() || !ok
        || iterations < 1 || iterations > MaxIterations) {
        m_error = QStringLiteral("the server's challenge is malformed");
        return QByteArray();
    }
    const QByteArray saltedPassword =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, m_password, salt, iterations, 32);
    const QByteArray clientKey = Hmac(saltedPassword, "Client Key");
    const QByteArray storedKey = Sha256(clientKey);
    const QByteArray withoutProof = "c=biws,r=" + nonce;   // "biws": base64 of the GS2 header "n,,"
    const QByteArray authMessage = m_clientFirstBare + ',' + serverFirst + ',' + withoutProof;
    const QByteArray clientSignature = Hmac(storedKey, authMessage);
    QByteArray proof = clientKey;
    for (qsizetype i = 0; i < proof.size(); ++i)
        proof[i] = char(proof.at(i) ^ clientSignature.at(i));
    m_serverSignature = Hmac(Hmac(saltedPassword, "Server Key"), authMessage);
    return withoutProof + ",p=" + proof.toBase64();
}

bool ScramSha256::verifyServerFinal(const QByteArray &serverFinal) const
{
    const QMap<char, QByteArray> attributes = ScramAttributes(serverFinal);
    return !m_serverSignature.isEmpty() && attributes.contains('v')
           && QByteArray::fromBase64(attributes.value('v')) == m_serverSignature;
}
