#include "tests/support/RawIrcClient.h"

#include <QTest>

RawIrcClient::RawIrcClient(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &RawIrcClient::readLines);
}

bool RawIrcClient::connectAndRegister(const QString &host, int port, const QString &nick, int timeoutMs)
{
    m_socket.connectToHost(host, quint16(port));
    if (!QTest::qWaitFor([this] { return isConnected(); }, timeoutMs))
        return false;
    send("NICK " + nick.toUtf8());
    send("USER " + nick.toUtf8() + " 0 * :Test peer");
    return !waitFor(QRegularExpression(QStringLiteral("^:\\S+ 001 ")), timeoutMs).isEmpty();
}

void RawIrcClient::send(const QByteArray &line)
{
    m_socket.write(line + "\r\n");
    m_socket.flush();
}

QString RawIrcClient::waitFor(const QRegularExpression &pattern, int timeoutMs)
{
    QString found;
    const bool matched = QTest::qWaitFor([&] {
        for (; m_searchFrom < m_lines.size(); ++m_searchFrom) {
            if (pattern.match(m_lines.at(m_searchFrom)).hasMatch()) {
                found = m_lines.at(m_searchFrom++);
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return matched ? found : QString();
}

bool RawIrcClient::waitForDisconnected(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

void RawIrcClient::readLines()
{
    m_buffer += m_socket.readAll();
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_answersPing && line.startsWith("PING "))
            send("PONG " + line.mid(5));
        m_lines.append(QString::fromUtf8(line));
    }
}
