#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslServer>
#include <QStringList>
#include <QTcpSocket>

#include <memory>

// A loopback server that plays an IRC server by hand, for what a real server would not send
// (hostile, malformed or split lines, chosen replies). It listens from its construction on
// 127.0.0.1 at a free port and serves one client at a time: a new connection replaces the old
// one. It keeps what the clients sent both as raw bytes and as lines (without CR LF).
//
//   FakeIrcServer fake;
//   ... connect a client to 127.0.0.1:fake.port() ...
//   QVERIFY(fake.waitForClient());
//   QVERIFY(!fake.waitForLine("USER ").isEmpty());
//   fake.sendLine(":srv 001 me :Welcome");
class FakeIrcServer : public QObject
{
    Q_OBJECT
public:
    explicit FakeIrcServer(QObject *parent = nullptr);

    // Serves TLS with this configuration (its certificate and key) instead, on a new free port.
    bool listenTls(const QSslConfiguration &configuration);
    // Listens at `port` on a loopback address of its own (127.43.x.y) that nothing else takes,
    // for a client that always dials the same port.
    bool listenOnOwnAddress(quint16 port);
    bool isListening() const { return m_server->isListening(); }
    QString errorString() const { return m_server->errorString(); }
    QString address() const { return m_server->serverAddress().toString(); }
    int port() const { return m_server->serverPort(); }

    // Waits until a client is connected.
    bool waitForClient(int timeoutMs = 5000);
    bool hasClient() const;
    // The connections accepted so far.
    int connections() const { return m_connections; }

    // Sends bytes as they are / one line with CR LF added, to the current client.
    void send(const QByteArray &bytes);
    void sendLine(const QByteArray &line) { send(line + "\r\n"); }
    void sendLine(const QString &line) { sendLine(line.toUtf8()); }
    void sendLine(const char *line) { sendLine(QByteArray(line)); }
    // What was sent and has not yet left for the client.
    qint64 bytesToWrite() const { return m_client ? m_client->bytesToWrite() : 0; }
    // Closes the client's connection after what was sent so far / at once (a lost connection).
    void closeClient();
    void abortClient();

    // Every byte the clients sent.
    QByteArray received() const { return m_received; }
    // Waits until the bytes the clients sent contain needle.
    bool waitForReceived(const QByteArray &needle, int timeoutMs = 5000);

    // Every line the clients sent, and a way to forget them.
    QStringList lines() const { return m_lines; }
    void clearLines();
    bool hasLineStartingWith(const QString &prefix) const;
    // Waits until a line starts with prefix; returns the first such line ("" on time-out).
    QString waitForLine(const QString &prefix, int timeoutMs = 5000);
    // Waits for a line matching pattern among the lines not yet taken; takes up to it and
    // returns it ("" on time-out).
    QString waitFor(const QRegularExpression &pattern, int timeoutMs = 5000);
    // Takes the lines not yet taken.
    QStringList take();

private:
    void serve();
    void accept(QTcpSocket *socket);
    void read(QTcpSocket *socket);

    std::unique_ptr<QTcpServer> m_server = std::make_unique<QTcpServer>();
    QPointer<QTcpSocket> m_client;
    QByteArray m_received;
    QByteArray m_partialLine;
    QStringList m_lines;
    qsizetype m_taken = 0;
    int m_connections = 0;
};
