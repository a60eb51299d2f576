#include "FakeIrcServer.h"

#include <QRandomGenerator>
#include <QTest>

FakeIrcServer::FakeIrcServer()
{
    // Start somewhere that depends on the process, so that test runs side by side differ.
    const quint32 start = QRandomGenerator::global()->bounded(250 * 250);
    for (quint32 attempt = 0; attempt < 500 && !m_server.isListening(); ++attempt) {
        const quint32 n = (start + attempt) % (250 * 250);
        m_server.listen(QHostAddress(QStringLiteral("127.43.%1.%2").arg(n / 250 + 1).arg(n % 250 + 1)), 6667);
    }
    connect(&m_server, &QTcpServer::newConnection, this, &FakeIrcServer::accepted);
}

void FakeIrcServer::accepted()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        if (m_client)
            m_client->deleteLater();
        m_client = socket;
        m_buffer.clear();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket != m_client)
                return;
            m_buffer += socket->readAll();
            qsizetype end;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                m_lines.append(QString::fromUtf8(m_buffer.left(end)).remove(u'\r'));
                m_buffer.remove(0, end + 1);
            }
        });
    }
}

bool FakeIrcServer::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return hasClient(); }, timeoutMs);
}

void FakeIrcServer::send(const QString &line)
{
    if (m_client) {
        m_client->write(line.toUtf8() + "\r\n");
        m_client->flush();
    }
}

void FakeIrcServer::dropClient()
{
    if (m_client)
        m_client->abort();
}

bool FakeIrcServer::hasLineStartingWith(const QString &prefix) const
{
    for (const QString &line : m_lines) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

QString FakeIrcServer::waitForLine(const QString &prefix, int timeoutMs)
{
    QString found;
    QTest::qWaitFor([&] {
        for (const QString &line : std::as_const(m_lines)) {
            if (line.startsWith(prefix)) {
                found = line;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}
