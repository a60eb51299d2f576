#include "protocol/IrcEngine.h"

#include "protocol/IrcMessage.h"
#include "protocol/TlsCertificates.h"

#include <QSslSocket>

// The session's secure link and registration: the server certificate, capability negotiation
// and SASL, the welcome and idle time-outs, and the IRCv3 lines that keep users current.

void IrcEngine::setTrustedFingerprint(const QString &fingerprint)
{
    m_trustedFingerprint = NormalizedFingerprint(fingerprint);
}

void IrcEngine::setIdleTimeouts(int idleMs, int pingAnswerMs)
{
    m_idleMs = qMax(1, idleMs);
    m_pingAnswerMs = qMax(1, pingAnswerMs);
}

// Runs inside QSslSocket::sslErrors: only here can the handshake be allowed to go on. Nothing is
// raised from here; the handshake's failure reports what was decided.
void IrcEngine::checkCertificate(const QList<QSslError> &errors)
{
    QSslSocket *tls = m_socket ? tlsSocket() : nullptr;
    if (!tls)
        return;
    const QSslCertificate certificate = tls->peerCertificate();
    const QString fingerprint = FingerprintOf(certificate);
    switch (JudgeCertificate(false, fingerprint, m_trustedFingerprint)) {
    case CertificateVerdict::Accept:
        tls->ignoreSslErrors();
        return;
    case CertificateVerdict::Mismatch:
        m_attemptsLeft = 0;
        m_certificateFailure = QStringLiteral("The certificate of %1 (SHA-256 %2) is not the one you trusted: "
                                              "connection refused")
                                   .arg(hostPort(), ReadableFingerprint(fingerprint));
        return;
    case CertificateVerdict::Ask:
        if (m_underStsPolicy) {
            // The server asked for verified TLS only: no question, no connecting just once.
            m_attemptsLeft = 0;
            m_certificateFailure = QStringLiteral("The certificate of %1 cannot be verified and the server asks for "
                                                  "secure connections only (STS): connection refused\n%2")
                                       .arg(hostPort(), CertificateDetails(certificate, errors));
            return;
        }
        m_untrustedDetails = CertificateDetails(certificate, errors);
        m_untrustedFingerprint = fingerprint;
        return;
    }
}

// The handshake stopped at a certificate the user has not decided on: no retry, the client asks.
void IrcEngine::tlsHandshakeFailed()
{
    const QString host = m_serverName, details = m_untrustedDetails, fingerprint = m_untrustedFingerprint;
    m_attemptsLeft = 0;
    dropSocket();
    m_outbox.clear();
    raise([=, this] { Q_EMIT onUntrustedCertificate(host, details, fingerprint); });
}

// Sends what negotiation produced and reports its notes. False when a handler released us, the
// connection was replaced, or negotiation ended the connection.
bool IrcEngine::applyStep(const CapNegotiator::Step &step)
{
    if (step.stsUpgradePort > 0)
        return upgradeToTls(step.stsUpgradePort);
    const quint64 generation = m_generation;
    if (!keepStsPolicy(step.stsDuration) || generation != m_generation)
        return false;
    for (const QByteArray &line : step.lines)
        writeLine(line + "\r\n");
    for (const QByteArray &request : step.requests)
        queueAutomatic(QString::fromUtf8(request));
    for (const QString &note : step.notes) {
        if (!raise([=, this] { Q_EMIT onServerMessage(note); }) || generation != m_generation)
            return false;
    }
    if (!step.stopReason.isEmpty()) {
        endConnection(step.stopReason);
        return false;
    }
    pumpQueue();
    return true;
}

void IrcEngine::noteLineReceived()
{
    m_pingSent = false;
    m_idleTimer.start(m_idleMs);
}

void IrcEngine::idleTimeout()
{
    if (!m_socket || !m_connected || !isRouted())
        return;
    if (!m_pingSent) {
        m_pingSent = true;
        m_keepAliveToken = m_serverName;
        writeLine("PING :" + m_keepAliveToken.toUtf8() + "\r\n");
        m_idleTimer.start(m_pingAnswerMs);
        return;
    }
    endConnection(QStringLiteral("No answer from %1 for %2 s: connection given up")
                      .arg(hostPort()).arg((m_idleMs + m_pingAnswerMs) / 1000));
}

bool IrcEngine::handleAway(const IrcMessage &message)
{
    auto event = eventOf<IrcAwayEvent>(message);
    event.target.clear();
    event.text = message.params.value(0);
    event.away = !event.text.isEmpty();
    m_users.setAway(event.sender.nick, event.away);
    return raise([=, this] { Q_EMIT onNickAway(event); });
}

bool IrcEngine::handleChghost(const IrcMessage &message)
{
    auto event = eventOf<IrcHostEvent>(message);
    event.target.clear();
    event.text.clear();
    event.newUser = message.params.value(0);
    event.newHost = message.params.value(1);
    m_users.setHost(event.sender.nick, event.newUser, event.newHost);
    return raise([=, this] { Q_EMIT onHostChanged(event); });
}

bool IrcEngine::handleAccount(const IrcMessage &message)
{
    m_users.setAccount(senderOf(message), message.params.value(0));
    return true;
}

// One names entry appended to nicks as the client's nick list takes it: the highest status
// prefix only (a multi-prefix server sends them all) and the bare nick (userhost-in-names adds
// user@host, which is kept in the user table).
void IrcEngine::appendNamesEntry(QString &nicks, QStringView entry)
{
    static constexpr QStringView statusSymbols = u"~&@%+!";
    qsizetype start = 0;
    while (start < entry.size() && statusSymbols.contains(entry.at(start)))
        ++start;
    const QStringView nickAndHost = entry.mid(start);
    const qsizetype bang = nickAndHost.indexOf(u'!');
    if (bang > 0)
        m_users.seen(nickAndHost.toString());
    if (start > 0)
        nicks += entry.front();
    nicks += bang < 0 ? nickAndHost : nickAndHost.left(bang);
}
