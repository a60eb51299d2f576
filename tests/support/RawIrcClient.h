#pragma once

#include <QByteArray>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>

// A minimal line-oriented IRC client for tests: plays the other user in a channel.
// It answers PING by itself and keeps every line it received (without CR LF).
//
//   RawIrcClient peer;
//   QVERIFY(peer.connectAndRegister(server.host(), server.port(), "peer"));
//   peer.send("JOIN #test");
//   QVERIFY(!peer.waitFor(QRegularExpression(" 366 peer #test ")).isEmpty());
//
// All waits run the event loop (other objects in the test keep working) and give up after
// timeoutMs.
class RawIrcClient : public QObject
{
    Q_OBJECT
public:
    explicit RawIrcClient(QObject *parent = nullptr);

    // Connects, sends NICK and USER and waits for the welcome (001). False on failure or timeout.
    bool connectAndRegister(const QString &host, int port, const QString &nick, int timeoutMs = 5000);
    // Sends one line; CR LF is appended.
    void send(const QByteArray &line);
    // Waits for a line (received since the last successful wait, or later) that matches; returns
    // it, or an empty text on timeout. A match consumes the lines up to and including it.
    QString waitFor(const QRegularExpression &pattern, int timeoutMs = 5000);
    // Waits until the server closes the connection.
    bool waitForDisconnected(int timeoutMs = 5000);

    // Off: PING goes unanswered (a client the server should drop for silence).
    void setAnswersPing(bool answers) { m_answersPing = answers; }

    QStringList received() const { return m_lines; }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QTcpSocket &socket() { return m_socket; }

private:
    void readLines();

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QStringList m_lines;
    qsizetype m_searchFrom = 0;
    bool m_answersPing = true;
};
