#include "protocol/DccEngine.h"

#include "protocol/DccChat.h"
#include "protocol/DccTransfer.h"
#include "text/AppVersion.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>

namespace {
struct PortSpan {
    int first = 0, last = 0;   // 0, 0: any port
};

std::optional<PortSpan> parsePortRange(const QString &range)
{
    if (range.isEmpty())
        return PortSpan{};
    const QStringList parts = range.split(QLatin1Char('-'));
    if (parts.size() > 2)
        return std::nullopt;
    bool okFirst = false, okLast = false;
    const int first = parts[0].trimmed().toInt(&okFirst);
    const int last = parts.size() == 2 ? parts[1].trimmed().toInt(&okLast) : (okLast = okFirst, first);
    if (!okFirst || !okLast || first < 1 || last > 65535 || first > last)
        return std::nullopt;
    return PortSpan{first, last};
}
} // namespace

DccEngine::DccEngine(QObject *parent) : QObject(parent), m_nextToken(QRandomGenerator::global()->bounded(1u, 1u << 30)) {}

// Connections still open when the component goes (the client shutting down) go with it: they
// have no parent, the engine is what keeps them.
DccEngine::~DccEngine()
{
    const QList<QPointer<DccConnection>> connections = m_connections;
    for (const QPointer<DccConnection> &connection : connections)
        delete connection.data();
}

QString DccEngine::version() const
{
    return AppVersion::ComponentLine(QStringLiteral("DccEngine"));
}

QString DccEngine::refusalOfPortRange(const QString &range)
{
    if (parsePortRange(range.trimmed()))
        return QString();
    return QStringLiteral("\"%1\" is not a port or a range of ports such as 5000-5010").arg(range.trimmed());
}

void DccEngine::sendLine(const QString &line) const
{
    if (m_sendLine)
        m_sendLine(line);
}

quint32 DccEngine::offerAddress() const
{
    const QHostAddress configured(m_offerAddress);
    bool isIpv4 = false;
    const quint32 address = configured.toIPv4Address(&isIpv4);
    return isIpv4 && address != 0 ? address : m_localAddress;
}

QHostAddress DccEngine::listenAddress(const QString &offerAddress, quint32 connectionAddress,
                                     const QList<QHostAddress> &ownAddresses)
{
    const QHostAddress configured(offerAddress.trimmed());
    bool isIpv4 = false;
    const quint32 named = configured.toIPv4Address(&isIpv4);
    if (!isIpv4 || named == 0)
        return connectionAddress != 0 ? QHostAddress(connectionAddress) : QHostAddress(QHostAddress::AnyIPv4);
    // One of our own addresses (all of 127.0.0.0/8 is): the peer reaches us there. Any other
    // (a router's public address) is forwarded to us on an address we cannot know: all of them.
    if (configured.isLoopback() || ownAddresses.contains(QHostAddress(named)))
        return QHostAddress(named);
    return QHostAddress(QHostAddress::AnyIPv4);
}

QHostAddress DccEngine::bindAddress() const
{
    return listenAddress(m_offerAddress, m_localAddress, QNetworkInterface::allAddresses());
}

bool DccEngine::listenOn(QTcpServer *server, QString *failure) const
{
    const std::optional<PortSpan> span = parsePortRange(m_portRange);
    if (!span) {
        *failure = refusalOfPortRange(m_portRange);
        return false;
    }
    const QHostAddress address = bindAddress();
    if (span->first == 0) {
        if (server->listen(address, 0))
            return true;
        *failure = server->errorString();
        return false;
    }
    for (int port = span->first; port <= span->last; ++port) {
        if (server->listen(address, quint16(port)))
            return true;
    }
    *failure = QStringLiteral("no free port in %1 on %2").arg(m_portRange, address.toString());
    return false;
}

QString DccEngine::newToken()
{
    return QString::number(m_nextToken++);
}

void DccEngine::launch(DccConnection *connection, const std::function<void()> &start)
{
    m_connections.removeAll(nullptr);
    m_connections.append(connection);
    Q_EMIT onAddDCCConn(connection);
    start();
}

void DccEngine::CloseConnection(quint32 handle)
{
    const QList<QPointer<DccConnection>> connections = m_connections;
    for (const QPointer<DccConnection> &connection : connections) {
        if (connection && !connection->hasEnded() && connection->handle() == handle)
            connection->close();
    }
}

void DccEngine::AcceptFile(const QString &nick, const QString &path, qint64 size, const QString &address, int port,
                           int packetSize, QObject *window)
{
    DccFileOffer offer;
    offer.nick = nick;
    offer.address = address;
    offer.port = port;
    offer.size = size;
    receiveFile(offer, path, -1, packetSize, window);
}

void DccEngine::receiveFile(const DccFileOffer &offer, const QString &path, qint64 resumeFrom, int packetSize,
                            QObject *window)
{
    auto *receive = new DccReceive(this, offer, path, packetSize, window);
    launch(receive, [=] { receive->start(resumeFrom); });
}

void DccEngine::SendFile(const QString &nick, const QString &path, qint64 size, int packetSize, QObject *window)
{
    Q_UNUSED(size); // the file's own length is offered
    auto *send = new DccSend(this, nick, path, packetSize, window);
    launch(send, [=] { send->start(); });
}

void DccEngine::AcceptChat(const QString &nick, const QString &address, int port, QObject *window)
{
    auto *chat = new DccChat(this, nick, window);
    launch(chat, [=] { chat->accept(address, port); });
}

void DccEngine::acceptPassiveChat(const QString &nick, const QString &token, QObject *window)
{
    auto *chat = new DccChat(this, nick, window);
    launch(chat, [=] { chat->answerPassive(token); });
}

void DccEngine::OfferChat(const QString &nick, QObject *window)
{
    auto *chat = new DccChat(this, nick, window);
    launch(chat, [=] { chat->offer(); });
}

void DccEngine::SendChatLine(const QString &line, quint32 handle)
{
    for (const QPointer<DccConnection> &connection : std::as_const(m_connections)) {
        if (auto *chat = qobject_cast<DccChat *>(connection.data()); chat && chat->handle() == handle)
            chat->send(line);
    }
}

template <typename Kind>
Kind *DccEngine::findWaiting(const QString &nick, const std::function<bool(Kind *)> &matches) const
{
    for (const QPointer<DccConnection> &connection : m_connections) {
        auto *candidate = qobject_cast<Kind *>(connection.data());
        if (candidate && !candidate->hasEnded() && candidate->isFrom(nick) && matches(candidate))
            return candidate;
    }
    return nullptr;
}

bool DccEngine::answerPassive(const QString &nick, bool chat, const QString &token, const QString &address, int port)
{
    const auto awaits = [&token](DccConnection *c) {
        return c->phase() == DccConnection::Phase::AwaitingPeerWord && !token.isEmpty() && c->token() == token;
    };
    DccConnection *connection = chat ? static_cast<DccConnection *>(findWaiting<DccChat>(nick, awaits))
                                     : findWaiting<DccSend>(nick, awaits);
    if (!connection)
        return false;
    connection->connectToAnswer(address, port);
    return true;
}

bool DccEngine::resumeRequested(const QString &nick, int port, qint64 position, const QString &token)
{
    DccSend *send = findWaiting<DccSend>(nick, [&](DccSend *s) { return s->offersOn(port, token); });
    return send && send->resume(position);
}

bool DccEngine::resumeAccepted(const QString &nick, int port, qint64 position, const QString &token)
{
    DccReceive *receive = findWaiting<DccReceive>(nick, [&](DccReceive *r) { return r->awaitsAccept(port, token); });
    if (!receive)
        return false;
    receive->resumeAccepted(position);
    return true;
}
