#include "protocol/IdentEngine.h"

#include "protocol/DccProtocol.h"
#include "text/AppVersion.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int MaxQueryLength = 512;
constexpr int MaxEchoLength = 64;
// Replies waiting for a peer that does not read: past this, no further query is read until the
// peer has taken them, so a peer that only writes fills its own buffers, not ours.
constexpr qint64 MaxUnsentReplyBytes = 4096;
// At most one console note a minute about closed slow connections.
constexpr qint64 NoteIntervalMs = 60 * 1000;

// A field of a reply: no line breaks and, before the last field, no separators.
QString cleanField(const QString &text, bool lastField)
{
    QString clean;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        clean += (!lastField && (c == QLatin1Char(':') || c == QLatin1Char(','))) ? QLatin1Char('_') : c;
    }
    return clean.trimmed();
}

std::optional<quint16> portNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int value = text.toInt();
    if (value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}
} // namespace

struct IdentEngine::Client
{
    DccProtocol::LineReader lines{MaxQueryLength};
    QTimer idle;
    // When the connection opened or last sent a complete query, in the order of m_activity.
    quint64 lastActive = 0;
};

IdentEngine::IdentEngine(QObject *parent) : RoutedObject(parent)
{
    m_noteLater.setSingleShot(true);
    connect(&m_noteLater, &QTimer::timeout, this, &IdentEngine::noteShedClients);
}

IdentEngine::~IdentEngine()
{
    qDeleteAll(m_clients);
}

QString IdentEngine::version() const
{
    return AppVersion::ComponentLine(QStringLiteral("IdentEngine"));
}

quint16 IdentEngine::serverPort() const
{
    return m_server && m_server->isListening() ? m_server->serverPort() : 0;
}

void IdentEngine::Listen()
{
    delete m_server;
    m_server = new QTcpServer(this);
    if (m_port < 0 || m_port > 65535 || !m_server->listen(QHostAddress::Any, quint16(m_port))) {
        QString status;
        if (m_server->serverError() == QAbstractSocket::SocketAccessError)
            status = QStringLiteral("Ident is off: port %1 needs privileges").arg(m_port);
        else if (m_server->serverError() == QAbstractSocket::AddressInUseError)
            status = QStringLiteral("Ident is off: port %1 is in use").arg(m_port);
        else
            status = QStringLiteral("Ident is off: cannot listen on port %1 (%2)").arg(m_port).arg(m_server->errorString());
        delete m_server;
        m_server = nullptr;
        setStatus(status);
        return;
    }
    routeSocket(m_server, &QTcpServer::newConnection, [this] { acceptClients(); });
    setStatus(QStringLiteral("Ident is listening on port %1 (all interfaces)").arg(m_server->serverPort()));
}

void IdentEngine::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    raise([this, status] { Q_EMIT onStatusChanged(status); });
}

void IdentEngine::acceptClients()
{
    while (m_server) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            return;
        // Every slot is taken: the connection that has gone longest without a query makes room.
        while (m_clients.size() >= m_maxConnections)
            shedClient(longestWithoutQuery());
        auto *client = new Client;
        client->lastActive = ++m_activity;
        m_clients.insert(socket, client);
        // Small buffers for queries and replies, here and in the system, so that what waits for a
        // peer that does not read stays small.
        socket->setReadBufferSize(MaxUnsentReplyBytes);
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(MaxUnsentReplyBytes) * 4);
        // Replies are short lines: each goes at once, not held back for a full segment.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        client->idle.setSingleShot(true);
        connect(&client->idle, &QTimer::timeout, socket, [this, socket] { shedClient(socket); });
        client->idle.start(m_idleTimeout * 1000);
        // Queries are answered inside the socket's own notification, not later from the event
        // loop: a peer that half-closes after its query makes the socket close right after the
        // data, and a reply still waiting for the loop would find it closed. Answering releases
        // nothing, so this is safe within the signal.
        const auto answer = [this, socket] {
            if (isRouted())
                readQueries(socket);
        };
        connect(socket, &QTcpSocket::readyRead, this, answer);
        connect(socket, &QTcpSocket::bytesWritten, this, answer);
        routeSocket(socket, &QTcpSocket::disconnected, [this, socket] { dropClient(socket); });
        // A query that came before we listened to the socket raised no notification of its own.
        if (socket->bytesAvailable() > 0)
            readQueries(socket);
    }
}

void IdentEngine::readQueries(QTcpSocket *socket)
{
    Client *client = m_clients.value(socket);
    if (!client)
        return;
    bool moreToRead = true;
    while (moreToRead) {
        while (socket->bytesToWrite() < MaxUnsentReplyBytes) {
            std::optional<QByteArray> query = client->lines.next();
            if (!query) {
                const QByteArray more = socket->read(MaxQueryLength);
                if (more.isEmpty()) {
                    moreToRead = false;
                    break;
                }
                client->lines.append(more);
                continue;
            }
            socket->write(replyTo(*query).toUtf8());
            // Only complete queries keep a connection alive, not a trickle of bytes.
            client->idle.start(m_idleTimeout * 1000);
            client->lastActive = ++m_activity;
        }
        // Hand the replies to the system now: a peer that has half-closed is about to be closed.
        // What the system does not take yet is sent later, and its bytesWritten resumes reading.
        socket->flush();
        if (socket->bytesToWrite() >= MaxUnsentReplyBytes)
            return;
    }
}

void IdentEngine::dropClient(QTcpSocket *socket)
{
    Client *client = m_clients.take(socket);
    if (!client)
        return;
    delete client;
    socket->disconnect(this);
    DccProtocol::closeGracefully(socket);
}

QTcpSocket *IdentEngine::longestWithoutQuery() const
{
    QTcpSocket *longest = nullptr;
    quint64 oldest = 0;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        if (!longest || it.value()->lastActive < oldest) {
            oldest = it.value()->lastActive;
            longest = it.key();
        }
    }
    return longest;
}

void IdentEngine::shedClient(QTcpSocket *socket)
{
    Client *client = m_clients.take(socket);
    if (!client)
        return;
    delete client;
    // Reset, not closed gracefully: a peer opening connections faster than they time out would
    // otherwise keep any number of them lingering here.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    ++m_shedSinceNote;
    if (!m_sinceNote.isValid() || m_sinceNote.elapsed() >= NoteIntervalMs)
        noteShedClients();
    else if (!m_noteLater.isActive())
        m_noteLater.start(int(NoteIntervalMs - m_sinceNote.elapsed()));
}

void IdentEngine::noteShedClients()
{
    if (m_shedSinceNote == 0)
        return;
    const QString note = m_shedSinceNote == 1
                             ? QStringLiteral("Ident closed a connection that sent no query in time")
                             : QStringLiteral("Ident closed %1 connections that sent no query in time").arg(m_shedSinceNote);
    m_shedSinceNote = 0;
    m_sinceNote.start();
    raise([this, note] { Q_EMIT onNote(note); });
}

QString IdentEngine::replyTo(const QByteArray &query) const
{
    const QString text = DccProtocol::decodeLine(query).trimmed();
    const QStringList parts = text.split(QLatin1Char(','));
    const std::optional<quint16> localPort = parts.size() == 2 ? portNumber(parts[0].trimmed()) : std::nullopt;
    const std::optional<quint16> remotePort = parts.size() == 2 ? portNumber(parts[1].trimmed()) : std::nullopt;
    if (!localPort || !remotePort) {
        const QString echo = parts.size() == 2
                                 ? cleanField(parts[0], false) + QStringLiteral(" , ") + cleanField(parts[1], false)
                                 : cleanField(text, false);
        return echo.left(MaxEchoLength) + QStringLiteral(" : ERROR : INVALID-PORT\r\n");
    }
    const QString pair = QStringLiteral("%1 , %2").arg(*localPort).arg(*remotePort);
    const QString name = cleanField(m_name, true);
    if (name.isEmpty() || !m_ownsPair || !m_ownsPair(*localPort, *remotePort))
        return pair + QStringLiteral(" : ERROR : NO-USER\r\n");
    QString system = cleanField(m_system, false);
    if (system.isEmpty())
        system = QStringLiteral("UNIX");
    return pair + QStringLiteral(" : USERID : ") + system + QStringLiteral(" : ") + name + QStringLiteral("\r\n");
}
