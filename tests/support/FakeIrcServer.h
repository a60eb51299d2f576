#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>

#include <memory>

// A loopback server that plays an IRC server by hand, for lines a real server would not send
// (hostile, malformed or split ones). Accepts one client; the test writes raw bytes.
//
//   FakeIrcServer fake;
//   QVERIFY(fake.listen());
//   ... connect a client to 127.0.0.1:fake.port() ...
//   QVERIFY(fake.waitForClient());
//   QVERIFY(fake.waitForReceived("USER "));
//   fake.send(":srv 001 me :Welcome\r\n");
class FakeIrcServer : public QObject
{
    Q_OBJECT
public:
    explicit FakeIrcServer(QObject *parent = nullptr);

    bool listen();
    // Serves TLS with this configuration (its certificate and key) instead of plain TCP.
    bool listenTls(const QSslConfiguration &configuration);
    int port() const { return m_server->serverPort(); }

    bool waitForClient(int timeoutMs = 5000);
    // Waits until the bytes the client sent contain needle.
    bool waitForReceived(const QByteArray &needle, int timeoutMs = 5000);
    QByteArray received() const { return m_received; }

    void send(const QByteArray &bytes);
    // Closes the client's connection (after what was sent so far).
    void closeClient();
    bool clientConnected() const;

private:
    void serve(QTcpServer *server);

    std::unique_ptr<QTcpServer> m_server = std::make_unique<QTcpServer>();
    QPointer<QTcpSocket> m_client;
    QByteArray m_received;
};
