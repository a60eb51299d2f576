#include "tests/support/FakeIrcServer.h"

#include <QTest>

FakeIrcServer::FakeIrcServer(QObject *parent) : QObject(parent)
{
    serve(m_server.get());
}

void FakeIrcServer::serve(QTcpServer *server)
{
    // Pending once a TLS handshake is through; at once for plain TCP.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this, server] {
        QTcpSocket *socket = server->nextPendingConnection();
        if (!socket)
            return;
        if (m_client) {   // one client only
            socket->abort();
            socket->deleteLater();
            return;
        }
        m_client = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_received += socket->readAll(); });
        m_received += socket->readAll();
    });
}

bool FakeIrcServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool FakeIrcServer::listenTls(const QSslConfiguration &configuration)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    m_server = std::move(server);
    serve(m_server.get());
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool FakeIrcServer::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !m_client.isNull(); }, timeoutMs);
}

bool FakeIrcServer::waitForReceived(const QByteArray &needle, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_received.contains(needle); }, timeoutMs);
}

void FakeIrcServer::send(const QByteArray &bytes)
{
    if (!m_client)
        return;
    m_client->write(bytes);
    m_client->flush();
}

void FakeIrcServer::closeClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}

bool FakeIrcServer::clientConnected() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}
