#include "tests/support/TestProxy.h"

#include <QTcpSocket>
#include <QtEndian>

TestProxy::TestProxy(Protocol protocol, quint16 forwardPort, QObject *parent)
    : QObject(parent), m_protocol(protocol), m_forwardPort(forwardPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            client->setParent(this);
            m_clients.insert(client, Client{});
            connect(client, &QTcpSocket::readyRead, this, [this, client] { read(client); });
            connect(client, &QTcpSocket::disconnected, this, [this, client] {
                if (QTcpSocket *upstream = m_clients.take(client).upstream)
                    upstream->disconnectFromHost();
                client->deleteLater();
            });
        }
    });
}

void TestProxy::requireLogin(const QByteArray &user, const QByteArray &password)
{
    m_user = user;
    m_password = password;
}

bool TestProxy::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void TestProxy::read(QTcpSocket *client)
{
    Client &state = m_clients[client];
    state.buffer += client->readAll();
    if (state.step == Client::Step::Relaying) {
        if (state.upstream->state() == QAbstractSocket::ConnectedState) {   // else sent once it is
            state.upstream->write(state.buffer);
            state.buffer.clear();
        }
        return;
    }
    const bool ok = m_protocol == Socks5 ? readSocks(client, state) : readHttp(client, state);
    if (!ok)
        client->disconnectFromHost();
}

// Greeting (05 n methods), the login (01 ulen user plen password) when asked for, then the
// request (05 01 00 type address port).
bool TestProxy::readSocks(QTcpSocket *client, Client &state)
{
    const QByteArray &in = state.buffer;
    if (state.step == Client::Step::Greeting) {
        if (in.size() < 2 || in.size() < 2 + quint8(in.at(1)))
            return true;
        const QByteArray methods = in.mid(2, quint8(in.at(1)));
        const char wanted = m_user.isEmpty() ? '\x00' : '\x02';
        if (in.at(0) != 5 || !methods.contains(wanted)) {
            client->write(QByteArray("\x05\xff", 2));
            return false;
        }
        client->write(QByteArray("\x05", 1) + wanted);
        state.buffer.remove(0, 2 + methods.size());
        state.step = m_user.isEmpty() ? Client::Step::Request : Client::Step::Login;
    }
    if (state.step == Client::Step::Login) {
        if (in.size() < 2 || in.size() < 3 + quint8(in.at(1)))
            return true;
        const int userLength = quint8(in.at(1));
        const int passwordLength = quint8(in.at(2 + userLength));
        if (in.size() < 3 + userLength + passwordLength)
            return true;
        const bool good = in.mid(2, userLength) == m_user && in.mid(3 + userLength, passwordLength) == m_password;
        client->write(QByteArray("\x01", 1) + (good ? '\x00' : '\x01'));
        if (!good) {
            ++m_refusedLogins;
            return false;
        }
        state.buffer.remove(0, 3 + userLength + passwordLength);
        state.step = Client::Step::Request;
    }
    if (in.size() < 5)
        return true;
    QString target;
    qsizetype length = 0;
    if (in.at(3) == 3) {   // a host name
        const int nameLength = quint8(in.at(4));
        length = 5 + nameLength + 2;
        if (in.size() < length)
            return true;
        target = QString::fromLatin1(in.mid(5, nameLength));
    } else {
        length = in.at(3) == 1 ? 4 + 4 + 2 : 4 + 16 + 2;
        if (in.size() < length)
            return true;
        target = QStringLiteral("address ");
    }
    const quint16 port = qFromBigEndian<quint16>(in.constData() + length - 2);
    m_targets.append(target + QLatin1Char(':') + QString::number(port));
    state.buffer.remove(0, length);
    relay(client, state, QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    return true;
}

// "CONNECT host:port HTTP/1.1" and headers up to a blank line.
bool TestProxy::readHttp(QTcpSocket *client, Client &state)
{
    const qsizetype end = state.buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return state.buffer.size() < 8192;
    const QList<QByteArray> words = state.buffer.left(state.buffer.indexOf("\r\n")).split(' ');
    if (words.value(0) != "CONNECT")
        return false;
    m_targets.append(QString::fromLatin1(words.value(1)));
    state.buffer.remove(0, end + 4);
    relay(client, state, "HTTP/1.1 200 Connection established\r\n\r\n");
    return true;
}

void TestProxy::relay(QTcpSocket *client, Client &state, const QByteArray &reply)
{
    auto *upstream = new QTcpSocket(client);
    state.upstream = upstream;
    state.step = Client::Step::Relaying;
    connect(upstream, &QTcpSocket::connected, client, [client, upstream, reply, this] {
        client->write(reply);
        Client &current = m_clients[client];
        if (!current.buffer.isEmpty())
            upstream->write(current.buffer);
        current.buffer.clear();
    });
    connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    upstream->connectToHost(QHostAddress::LocalHost, m_forwardPort);
}
