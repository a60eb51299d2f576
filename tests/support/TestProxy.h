#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A loopback proxy for tests: SOCKS5 (RFC 1928, with the user/password login of RFC 1929 when
// credentials are set) or HTTP CONNECT. It records the target each client asked for, exactly as
// sent (a host name stays a name), and connects every target to one loopback port, so that the
// client side never needs the name to resolve.
//
//   TestProxy proxy(TestProxy::Socks5, ircServer.port());
//   QVERIFY(proxy.listen());
//   ... the client's proxy: 127.0.0.1:proxy.port() ...
//   QCOMPARE(proxy.targets(), QStringList{"irc.example.onion:6667"});
class TestProxy : public QObject
{
    Q_OBJECT
public:
    enum Protocol { Socks5, HttpConnect };

    TestProxy(Protocol protocol, quint16 forwardPort, QObject *parent = nullptr);

    // Credentials a SOCKS5 client must log in with (none: no login asked for).
    void requireLogin(const QByteArray &user, const QByteArray &password);
    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // "host:port" per request; a SOCKS5 request by address (not name) is marked "address ".
    QStringList targets() const { return m_targets; }
    int refusedLogins() const { return m_refusedLogins; }

private:
    struct Client {
        QByteArray buffer;
        enum class Step { Greeting, Login, Request, Relaying } step = Step::Greeting;
        QTcpSocket *upstream = nullptr;
    };
    void read(QTcpSocket *client);
    bool readSocks(QTcpSocket *client, Client &state);
    bool readHttp(QTcpSocket *client, Client &state);
    void relay(QTcpSocket *client, Client &state, const QByteArray &reply);

    Protocol m_protocol;
    quint16 m_forwardPort;
    QByteArray m_user, m_password;
    QTcpServer m_server;
    QHash<QTcpSocket *, Client> m_clients;
    QStringList m_targets;
    int m_refusedLogins = 0;
};
