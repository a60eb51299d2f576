#include "protocol/IrcEngine.h"

#include "protocol/StsPolicyStore.h"
#include "protocol/TlsCertificates.h"
#include "text/AppVersion.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>

// The session's connection life: attempts, retries, the socket's state and its end.

namespace {
constexpr int LingerMs = 2000;   // how long a closed session's socket may take to deliver its last lines
// What the socket itself may hold of what the server sent: past it, the rest waits in the
// system's buffer until our slices have handled what came before.
constexpr qint64 SocketReadBufferBytes = 256 * 1024;

QString connectFailure(QAbstractSocket::SocketError error, const QAbstractSocket &socket, const QString &host,
                       const QString &hostPort)
{
    const QNetworkProxy proxy = socket.proxy();
    const QString proxyName = QStringLiteral("%1:%2").arg(proxy.hostName()).arg(proxy.port());
    switch (error) {
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
        return QStringLiteral("Cannot reach the proxy %1 (for %2): %3").arg(proxyName, hostPort, socket.errorString());
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QStringLiteral("The proxy %1 refused the user name and password (for %2)").arg(proxyName, hostPort);
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyProtocolError:
        return QStringLiteral("The proxy %1 could not connect to %2: %3").arg(proxyName, hostPort, socket.errorString());
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Cannot find host %1").arg(host);
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Connection refused by %1").arg(hostPort);
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Connection to %1 timed out").arg(host);
    default:
        return QStringLiteral("Cannot connect to %1: %2").arg(hostPort, socket.errorString());
    }
}
} // namespace

IrcEngine::IrcEngine(QObject *parent) : RoutedObject(parent)
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_socket && !m_connected && isRouted())
            attemptFailed(QStringLiteral("Connection to %1 timed out").arg(m_serverName));
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (isRouted())
            startAttempt();
    });
    setFloodControl(5, 1000);
    connect(&m_refillTimer, &QTimer::timeout, this, &IrcEngine::refillToken);
    m_registrationTimer.setSingleShot(true);
    connect(&m_registrationTimer, &QTimer::timeout, this, [this] {
        if (m_socket && m_connected && !m_welcomed && isRouted())
            endConnection(QStringLiteral("No welcome from %1 within %2 s of connecting")
                              .arg(hostPort()).arg(m_registrationTimeoutMs / 1000));
    });
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &IrcEngine::idleTimeout);
    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, &IrcEngine::batchTimeout);
}

IrcEngine::~IrcEngine()
{
    Disconnect();
}

QString IrcEngine::version() const
{
    return AppVersion::ComponentLine(QStringLiteral("IrcEngine"));
}

// ---- Connection ------------------------------------------------------------------------

void IrcEngine::Connect()
{
    Disconnect();
    m_attemptsLeft = m_retries;
    m_connectTls = m_tls;
    m_connectPort = m_serverPort;
    m_underStsPolicy = false;
    if (const auto policy = m_stsPolicies ? m_stsPolicies->policy(m_serverName) : std::nullopt) {
        // The server asked to be reached securely only: whatever the settings say.
        m_underStsPolicy = true;
        if (!m_tls) {
            m_connectTls = true;
            m_connectPort = policy->port;
            const QString note = QStringLiteral("%1 asks for secure connections only (STS, until %2): connecting "
                                                "with TLS to port %3")
                                     .arg(m_serverName, policy->expires.toString(Qt::ISODate))
                                     .arg(policy->port);
            startAttempt();
            raise([=, this] { Q_EMIT onServerMessage(note); });
            return;
        }
    }
    startAttempt();
}

// A plain connection whose server offers STS: it ends at once and the session starts anew with
// TLS on the port the server named, nothing else asked for on the plain one.
bool IrcEngine::upgradeToTls(int port)
{
    const QString note = QStringLiteral("%1 asks for secure connections only (STS): reconnecting with TLS to port %2")
                             .arg(m_serverName).arg(port);
    dropSocket();
    m_connectTls = true;
    m_connectPort = port;
    m_underStsPolicy = true;
    startAttempt();
    raise([=, this] { Q_EMIT onServerMessage(note); });
    return false;   // the connection was replaced
}

// A TLS connection's STS duration: the host's policy stored, renewed, or (0) removed. False
// when a handler of the note released us.
bool IrcEngine::keepStsPolicy(qint64 durationSeconds)
{
    if (!m_stsPolicies || !m_connectTls || durationSeconds < 0)
        return true;
    const bool had = m_stsPolicies->policy(m_serverName).has_value();
    QString note;
    if (!m_stsPolicies->store(m_serverName, m_connectPort, durationSeconds))
        note = QStringLiteral("The STS policy of %1 cannot be saved: %2").arg(m_serverName, m_stsPolicies->errorString());
    else if (durationSeconds == 0 && had)
        note = QStringLiteral("%1 no longer asks for secure connections only (STS policy removed)").arg(m_serverName);
    else if (durationSeconds > 0 && !had)
        note = QStringLiteral("%1 asks for secure connections only (STS): it is reached with TLS from now on")
                   .arg(m_serverName);
    return note.isEmpty() || raise([=, this] { Q_EMIT onServerMessage(note); });
}

void IrcEngine::Disconnect()
{
    m_attemptsLeft = 0;
    m_retryTimer.stop();
    if (isConnected()) {
        // Everything queued goes out now; the socket then lives on by itself until the server
        // closes (it does after a QUIT) or LingerMs pass, so that no line is cut off.
        while (!m_outbox.isEmpty())
            writeLine(m_outbox.dequeue());
        QTcpSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        // Owned by the application from now on, so that one still lingering at exit is freed.
        socket->setParent(QCoreApplication::instance());
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(LingerMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
    dropSocket();
    clearQueues();
}

void IrcEngine::startAttempt()
{
    dropSocket();
    QSslSocket *tls = m_connectTls ? new QSslSocket(this) : nullptr;
    m_socket = tls ? tls : new QTcpSocket(this);
    m_socket->setReadBufferSize(SocketReadBufferBytes);
    const quint64 generation = m_generation;
    // Notifications of a socket that was replaced in the meantime are ignored.
    const auto current = [this, generation](auto step) {
        return [this, generation, step](auto &&...) {
            if (generation == m_generation)
                (this->*step)();
        };
    };
    // With TLS the session is up once the handshake is through.
    if (tls)
        routeSocket(tls, &QSslSocket::encrypted, current(&IrcEngine::socketConnected));
    else
        routeSocket(m_socket, &QTcpSocket::connected, current(&IrcEngine::socketConnected));
    routeSocket(m_socket, &QTcpSocket::readyRead, current(&IrcEngine::readIncoming));
    routeSocket(m_socket, &QTcpSocket::errorOccurred, current(&IrcEngine::socketError));
    routeSocket(m_socket, &QTcpSocket::disconnected, current(&IrcEngine::socketClosed));
    m_socket->setProxy(m_proxy.proxyFor(m_serverName, quint16(m_connectPort)));
    m_connectTimer.start(m_connectTimeoutMs);
    if (!tls) {
        m_socket->connectToHost(m_serverName, quint16(m_connectPort));
        return;
    }
    // Whether to go on despite the errors is decided inside the signal, as TLS requires.
    connect(tls, &QSslSocket::sslErrors, this, &IrcEngine::checkCertificate, Qt::DirectConnection);
    QSslConfiguration configuration = tls->sslConfiguration();
    if (!m_extraCas.isEmpty())
        configuration.addCaCertificates(m_extraCas);
    if (!m_clientCertificateFile.isEmpty()) {
        const ClientCertificate client = LoadClientCertificate(m_clientCertificateFile);
        if (!client.isValid()) {
            raise([=, this] { Q_EMIT onServerMessage(client.error); });
        } else {
            configuration.setLocalCertificate(client.certificate);
            configuration.setPrivateKey(client.key);
        }
    }
    tls->setSslConfiguration(configuration);
    tls->connectToHostEncrypted(m_serverName, quint16(m_connectPort));
}

QSslSocket *IrcEngine::tlsSocket() const
{
    return qobject_cast<QSslSocket *>(m_socket);
}

void IrcEngine::dropSocket()
{
    ++m_generation;
    m_connectTimer.stop();
    m_refillTimer.stop();
    m_registrationTimer.stop();
    m_idleTimer.stop();
    m_pingSent = false;
    m_keepAliveToken.clear();
    m_caps.reset();
    m_currentNick.clear();
    m_users.clear();
    m_lineCache.clear();
    m_monitorLimit = -1;
    m_monitored.clear();
    m_batches.clear();   // keeps its time-out
    m_batchTimer.stop();
    m_pendingLabels.clear();
    m_replyLabel.clear();
    m_tokens = m_burst;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_connected = false;
    m_welcomed = false;
    m_welcomedNick.clear();
    m_closingReason.clear();
    m_certificateFailure.clear();
    m_untrustedDetails.clear();
    m_untrustedFingerprint.clear();
    m_lineTime = QDateTime();
    m_whox = false;
    m_whoxPending.clear();
    m_historyLimit = 0;
    m_typingSent.clear();
    m_inbox.clear();
    m_inboxPos = 0;
    m_skippingLongLine = false;
}

void IrcEngine::attemptFailed(QString reason)
{
    dropSocket();
    if (m_attemptsLeft > 0) {
        --m_attemptsLeft;
        m_retryTimer.start(m_retryDelayMs);
        raise([=, this] { Q_EMIT onServerMessage(QStringLiteral("%1; trying again").arg(reason)); });
        return;
    }
    clearQueues();
    raise([=, this] { Q_EMIT onConnectFailed(reason); });
}

void IrcEngine::socketConnected()
{
    m_connectTimer.stop();
    if (const QSslSocket *tls = tlsSocket()) {
        // A verified certificate still has to be the one the user trusts, when there is one.
        const QString fingerprint = FingerprintOf(tls->peerCertificate());
        if (JudgeCertificate(true, fingerprint, m_trustedFingerprint) == CertificateVerdict::Mismatch) {
            m_attemptsLeft = 0;
            attemptFailed(QStringLiteral("The certificate of %1 (SHA-256 %2) is not the one you trusted: "
                                         "connection refused")
                              .arg(hostPort(), ReadableFingerprint(fingerprint)));
            return;
        }
    }
    m_connected = true;
    bool isIPv4 = false;
    const quint32 address = m_socket->localAddress().toIPv4Address(&isIPv4);
    m_localAddress = isIPv4 ? address : 0;

    m_caps = std::make_unique<CapNegotiator>(m_sasl, !m_clientCertificateFile.isEmpty(), m_connectTls,
                                             m_fetchesHistory);
    const QString user = m_username.isEmpty() ? m_nickName : m_username;
    const QString realName = m_realName.isEmpty() ? user : m_realName;
    // Registration goes out past the flood control, ahead of anything queued.
    if (!m_serverPassword.isEmpty())
        writeLine("PASS " + m_serverPassword.toUtf8() + "\r\n");
    writeLine(CapNegotiator::startLine() + "\r\n");
    writeLine(QStringLiteral("NICK %1\r\n").arg(m_nickName).toUtf8());
    writeLine(QStringLiteral("USER %1 0 * :%2\r\n").arg(user, realName).toUtf8());
    m_registrationTimer.start(m_registrationTimeoutMs);
    noteLineReceived();
    pumpQueue();
    raise([=, this] { Q_EMIT onConnect(m_serverName); });
}

void IrcEngine::socketError()
{
    if (!m_socket)
        return;
    if (!m_connected && !m_untrustedFingerprint.isEmpty())
        tlsHandshakeFailed();
    else if (!m_connected && !m_certificateFailure.isEmpty())
        attemptFailed(m_certificateFailure);
    else if (!m_connected)
        attemptFailed(connectFailure(m_socket->error(), *m_socket, m_serverName, hostPort()));
    else if (m_socket->state() == QAbstractSocket::UnconnectedState)
        connectionEnded();
}

void IrcEngine::socketClosed()
{
    if (m_socket && m_connected)
        connectionEnded();
}

// The server ended a connection that was up: report why, then that it is down.
bool IrcEngine::connectionEnded()
{
    const quint64 generation = m_generation;
    if (!handleIncoming(Incoming::All) || generation != m_generation)
        return false;   // a handler of the last lines released us or started anew
    QString reason;
    if (!m_closingReason.isEmpty())
        reason = QStringLiteral("Closed by the server: %1").arg(m_closingReason);
    else if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        reason = QStringLiteral("Connection closed by %1").arg(hostPort());
    else
        reason = QStringLiteral("Connection to %1 lost: %2").arg(hostPort(), m_socket->errorString());
    return endConnection(reason);
}

// Ends a connection that was up, with its reason: before the welcome the attempt failed
// (onConnectFailed), after it the reason is server text; onDisconnect follows either way.
bool IrcEngine::endConnection(const QString &reason)
{
    const bool welcomed = m_welcomed;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();   // a last QUIT reaches the server
    dropSocket();
    clearQueues();
    const bool alive = welcomed ? raise([=, this] { Q_EMIT onServerMessage(reason); })
                                : raise([=, this] { Q_EMIT onConnectFailed(reason); });
    return alive && raise([=, this] { Q_EMIT onDisconnect(m_serverName); });
}

bool IrcEngine::isConnected() const
{
    return m_socket && m_connected && m_socket->state() == QAbstractSocket::ConnectedState;
}

quint16 IrcEngine::localPort() const
{
    return isConnected() ? m_socket->localPort() : 0;
}

quint16 IrcEngine::peerPort() const
{
    return isConnected() ? m_socket->peerPort() : 0;
}

QString IrcEngine::hostPort() const
{
    return QStringLiteral("%1:%2").arg(m_serverName).arg(m_connectPort ? m_connectPort : m_serverPort);
}
