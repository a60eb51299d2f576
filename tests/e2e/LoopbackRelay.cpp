/*
 * Pairs each accepted socket with a new socket to the target and copies bytes both ways, keeping a
 * copy of the client's side. It all hangs on signals, so nothing moves unless the event loop runs.
 * The target is read when a connection is accepted, so a later setTarget() leaves open pairs where
 * they are.
 */
#include "LoopbackRelay.h"

#include <QCoreApplication>

LoopbackRelay::LoopbackRelay(int listenPort, QObject *parent) : QObject(parent)
{
    const qint64 start = QCoreApplication::applicationPid();
    for (int i = 0; i < 200 && !m_server.isListening(); ++i) {
        const int third = int((start + i) % 250) + 1;
        m_server.listen(QHostAddress(QStringLiteral("127.44.%1.1").arg(third)), quint16(listenPort));
    }
    if (!m_server.isListening())
        m_error = m_server.errorString();
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRelay::accept);
}

void LoopbackRelay::setTarget(const QString &host, int port)
{
    m_targetHost = host;
    m_targetPort = port;
}

void LoopbackRelay::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_accepted;
        auto *server = new QTcpSocket(this);
        client->setParent(this);
        // What the client sends before the server side is up waits in the client socket.
        connect(server, &QTcpSocket::connected, client, [this, client, server] { forward(client, server, true); });
        connect(client, &QTcpSocket::readyRead, server, [this, client, server] {
            if (server->state() == QAbstractSocket::ConnectedState)
                forward(client, server, true);
        });
        connect(server, &QTcpSocket::readyRead, client, [this, client, server] { forward(server, client, false); });
        const auto closeBoth = [client, server] {
            client->disconnectFromHost();
            server->disconnectFromHost();
        };
        connect(client, &QTcpSocket::disconnected, this, closeBoth);
        connect(server, &QTcpSocket::disconnected, this, closeBoth);
        // A connect that fails never emits disconnected, so the error has to close the client's
        // side.
        connect(server, &QTcpSocket::errorOccurred, this, closeBoth);
        server->connectToHost(m_targetHost, quint16(m_targetPort));
    }
}

void LoopbackRelay::forward(QTcpSocket *from, QTcpSocket *to, bool fromClient)
{
    const QByteArray bytes = from->readAll();
    if (fromClient)
        m_fromClients += bytes;
    to->write(bytes);
}
