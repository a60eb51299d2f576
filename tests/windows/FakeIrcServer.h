#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A scripted IRC server on a loopback address for the window tests: it records every line a
// client sends and sends whatever the test tells it to. The client always dials port 6667, so
// each server takes a loopback address of its own (127.43.x.y) that nothing else listens on.
class FakeIrcServer : public QObject
{
    Q_OBJECT
public:
    FakeIrcServer();

    bool listening() const { return m_server.isListening(); }
    QString errorString() const { return m_server.errorString(); }
    QString address() const { return m_server.serverAddress().toString(); }

    int connectionsSeen() const { return m_connections; }
    bool hasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    bool waitForClient(int timeoutMs = 5000);
    // Sends one line (CR LF added) to the current client.
    void send(const QString &line);
    // Closes the current client's connection from the server side (a lost connection).
    void dropClient();

    QStringList lines() const { return m_lines; }
    void clearLines() { m_lines.clear(); }
    // Waits until a received line starts with `prefix`; returns it ("" on time-out).
    QString waitForLine(const QString &prefix, int timeoutMs = 5000);
    bool hasLineStartingWith(const QString &prefix) const;

private:
    void accepted();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QStringList m_lines;
    QByteArray m_buffer;
    int m_connections = 0;
};
