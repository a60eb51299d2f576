#include "LineServer.h"

#include <QTest>

LineServer::LineServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LineServer::accept);
}

void LineServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_client)
            m_client->deleteLater();
        m_client = socket;
        m_buffer.clear();
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, &LineServer::readLines);
    }
}

void LineServer::readLines()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (socket != m_client)
        return;
    m_buffer += socket->readAll();
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        all.append(QString::fromUtf8(line));
    }
}

bool LineServer::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return hasClient(); }, timeoutMs);
}

QString LineServer::waitFor(const QRegularExpression &pattern, int timeoutMs)
{
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            for (qsizetype i = m_consumed; i < all.size(); ++i) {
                if (pattern.match(all.at(i)).hasMatch()) {
                    found = all.at(i);
                    m_consumed = i + 1;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QStringList LineServer::take()
{
    const QStringList lines = all.mid(m_consumed);
    m_consumed = all.size();
    return lines;
}

void LineServer::send(const QByteArray &line)
{
    if (m_client) {
        m_client->write(line + "\r\n");
        m_client->flush();
    }
}

void LineServer::dropClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}
