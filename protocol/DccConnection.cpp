#include "protocol/DccConnection.h"

#include "protocol/DccEngine.h"
#include "protocol/DccProtocol.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

DccConnection::DccConnection(DccEngine *engine, const QString &nick, QObject *window)
    : RoutedObject(engine),
      m_engine(engine),
      m_nick(nick),
      m_window(window),
      m_handle(window ? window->property("hWnd").toUInt() : 0),
      m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    // Precise, so that the time left that windows show for an offer is the real one.
    m_deadline->setTimerType(Qt::PreciseTimer);
    // The deadline is our own timer, not a socket: it fires whether or not we are routed.
    connect(m_deadline, &QTimer::timeout, this, &DccConnection::deadlinePassed);
}

void DccConnection::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT changed();
}

qint64 DccConnection::deadlineLeftMs() const
{
    return m_deadline->isActive() ? m_deadline->remainingTime() : -1;
}

void DccConnection::close()
{
    finish(QString(), true);
}

int DccConnection::listen()
{
    m_server = new QTcpServer(this);
    QString failure;
    if (!m_engine->listenOn(m_server, &failure)) {
        end(QStringLiteral("Cannot open a port for the offer: %1").arg(failure));
        return 0;
    }
    routeSocket(m_server, &QTcpServer::newConnection, [this] { acceptPeer(); });
    m_deadline->start(m_engine->offerTimeout() * 1000);
    m_listenPort = m_server->serverPort();
    setPhase(Phase::Listening);
    return m_listenPort;
}

void DccConnection::connectTo(const QString &address, int port)
{
    if (port < 1 || port > 65535) {
        end(QStringLiteral("Invalid port %1 in the offer").arg(port));
        return;
    }
    m_target = QStringLiteral("%1:%2").arg(address).arg(port);
    adopt(new QTcpSocket(this));
    m_deadline->start(m_engine->offerTimeout() * 1000);
    setPhase(Phase::Connecting);
    m_socket->connectToHost(address, quint16(port));
}

void DccConnection::connectToAnswer(const QString &address, int port)
{
    if (m_phase == Phase::AwaitingPeerWord)
        connectTo(address, port);
}

void DccConnection::awaitPeerWord(const QString &what)
{
    m_awaiting = what;
    m_deadline->start(m_engine->offerTimeout() * 1000);
    setPhase(Phase::AwaitingPeerWord);
}

void DccConnection::acceptPeer()
{
    while (QTcpSocket *peer = m_server->nextPendingConnection()) {
        if (m_phase != Phase::Listening || m_socket) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        peer->setParent(this);
        adopt(peer);
        m_server->close(); // one peer per offer
        m_deadline->stop();
        setPhase(Phase::Connected);
        started();
        // Bytes that came before we listened to the socket raised no notification of their own.
        if (!hasEnded() && m_socket->bytesAvailable() > 0)
            readable();
    }
}

void DccConnection::adopt(QTcpSocket *socket)
{
    m_socket = socket;
    routeSocket(socket, &QTcpSocket::connected, [this] {
        if (m_phase != Phase::Connecting)
            return;
        m_deadline->stop();
        setPhase(Phase::Connected);
        started();
    });
    routeSocket(socket, &QTcpSocket::readyRead, [this] {
        if (m_phase == Phase::Connected)
            readable();
    });
    routeSocket(socket, &QTcpSocket::bytesWritten, [this](qint64 bytes) {
        if (m_phase == Phase::Connected)
            written(bytes);
    });
    routeSocket(socket, &QTcpSocket::disconnected, [this] {
        if (m_phase == Phase::Connected)
            peerClosed();
    });
    routeSocket(socket, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError error) {
        socketFailed(error);
    });
}

void DccConnection::socketFailed(QAbstractSocket::SocketError error)
{
    if (hasEnded())
        return;
    if (m_phase == Phase::Connected) {
        // A reset or a close: the transfer decides whether everything had arrived.
        peerClosed();
        return;
    }
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        end(QStringLiteral("Refused by peer (%1)").arg(m_target));
        break;
    case QAbstractSocket::HostNotFoundError:
        end(QStringLiteral("Host not found (%1)").arg(m_target));
        break;
    case QAbstractSocket::SocketTimeoutError:
        end(QStringLiteral("Timed out connecting to %1").arg(m_target));
        break;
    default:
        end(QStringLiteral("Cannot connect to %1: %2").arg(m_target, m_socket->errorString()));
        break;
    }
}

void DccConnection::deadlinePassed()
{
    switch (m_phase) {
    case Phase::Listening:
        end(QStringLiteral("Timed out: the offer was not accepted within %1 s").arg(m_engine->offerTimeout()));
        break;
    case Phase::Connecting:
        end(QStringLiteral("Timed out connecting to %1").arg(m_target));
        break;
    case Phase::AwaitingPeerWord:
        end(QStringLiteral("Timed out: %1 within %2 s").arg(m_awaiting).arg(m_engine->offerTimeout()));
        break;
    default:
        break;
    }
}

void DccConnection::end(const QString &failure)
{
    finish(failure, false);
}

void DccConnection::finish(const QString &failure, bool cancelled)
{
    if (hasEnded())
        return;
    m_outcome = cancelled ? Outcome::Cancelled : failure.isEmpty() ? Outcome::Completed : Outcome::Failed;
    m_failure = failure;
    m_deadline->stop();
    setPhase(Phase::Ended);
    ending(!cancelled && failure.isEmpty(), cancelled);
    if (m_server)
        m_server->close();
    releaseSocket(cancelled && resetsOnCancel());
    if (!cancelled && !raiseOutcome(failure))
        return;
    raise([this] {
        Q_EMIT m_engine->onDelDCCConn(this);
        deleteLater();
    });
}

void DccConnection::releaseSocket(bool reset)
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    if (reset) {
        // No lingering: the peer gets a reset at once instead of what is still buffered.
        const linger now{1, 0};
        if (m_socket->socketDescriptor() >= 0)
            ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        m_socket->abort();
        m_socket->deleteLater();
    } else {
        DccProtocol::closeGracefully(m_socket);
    }
    m_socket = nullptr;
}

bool DccConnection::raiseOutcome(const QString &failure)
{
    if (failure.isEmpty())
        return true;
    return raiseForWindow([this, failure](QObject *window) { Q_EMIT m_engine->onDCCFailed(failure, window); });
}

bool DccConnection::raiseForWindow(std::function<void(QObject *window)> emitter)
{
    return raise([this, emitter = std::move(emitter)] {
        if (m_window)
            emitter(m_window.data());
    });
}

QString DccConnection::peerAddress() const
{
    if (!m_socket)
        return QString();
    QHostAddress address = m_socket->peerAddress();
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}
