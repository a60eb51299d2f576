#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// Forwards connections made to a loopback address on a fixed port (the client always dials
// port 6667) to a server on another port: the real ngircd of the test, which runs on a free
// port. When either side closes, the other is closed too, so a stopped server is a lost
// connection for the client. Each relay listens on a loopback address of its own
// (127.44.x.1), so test executables running at the same time stay apart.
class LoopbackRelay : public QObject
{
    Q_OBJECT
public:
    explicit LoopbackRelay(int listenPort = 6667, QObject *parent = nullptr);

    bool listening() const { return m_server.isListening(); }
    QString errorString() const { return m_error; }
    QString address() const { return m_server.serverAddress().toString(); }

    // Where accepted connections go (the server's port may change when it is restarted).
    void setTarget(const QString &host, int port);
    // Connections accepted so far.
    int connectionsAccepted() const { return m_accepted; }
    // Every byte the clients sent through the relay, in order.
    QByteArray fromClients() const { return m_fromClients; }

private:
    void accept();
    void forward(QTcpSocket *from, QTcpSocket *to, bool fromClient);

    QTcpServer m_server;
    QString m_error;
    QString m_targetHost;
    int m_targetPort = 0;
    int m_accepted = 0;
    QByteArray m_fromClients;
};
