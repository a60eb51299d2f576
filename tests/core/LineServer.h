#pragma once

#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback stand-in for an IRC server that records every line a client sends (without CR LF)
// and sends whatever lines the test gives it. One client at a time; a new one replaces the old.
class LineServer : public QObject
{
    Q_OBJECT
public:
    LineServer();

    int port() const { return m_server.serverPort(); }
    bool hasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    int connections() const { return m_connections; }
    bool waitForClient(int timeoutMs = 5000);
    // Waits for a line matching pattern among the lines not yet consumed; consumes up to it.
    QString waitFor(const QRegularExpression &pattern, int timeoutMs = 5000);
    // The lines received and not yet consumed, consuming them.
    QStringList take();
    void send(const QByteArray &line);
    // Closes the client's connection from the server side (a lost connection).
    void dropClient();

    QStringList all;   // every line received, from every client

private:
    void accept();
    void readLines();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_buffer;
    qsizetype m_consumed = 0;
    int m_connections = 0;
};
