#include "tests/support/FakeIrcServer.h"

#include <QRandomGenerator>
#include <QTest>

FakeIrcServer::FakeIrcServer(QObject *parent) : QObject(parent)
{
    serve();
    m_server->listen(QHostAddress::LocalHost, 0);
}

void FakeIrcServer::serve()
{
    // Pending once a TLS handshake is through; at once for plain TCP.
    QTcpServer *server = m_server.get();
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this, server] {
        while (QTcpSocket *socket = server->nextPendingConnection())
            accept(socket);
    });
}

void FakeIrcServer::accept(QTcpSocket *socket)
{
    if (m_client)
        m_client->deleteLater();
    m_client = socket;
    m_partialLine.clear();
    ++m_connections;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    read(socket);
}

void FakeIrcServer::read(QTcpSocket *socket)
{
    if (socket != m_client)
        return;
    const QByteArray bytes = socket->readAll();
    m_received += bytes;
    m_partialLine += bytes;
    qsizetype end;
    while ((end = m_partialLine.indexOf('\n')) >= 0) {
        QByteArray line = m_partialLine.left(end);
        m_partialLine.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.append(QString::fromUtf8(line));
    }
}

bool FakeIrcServer::listenTls(const QSslConfiguration &configuration)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    m_server = std::move(server);
    serve();
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool FakeIrcServer::listenOnOwnAddress(quint16 port)
{
    m_server->close();
    // Start somewhere that depends on the process, so that test runs side by side differ.
    constexpr quint32 Addresses = 250 * 250;
    const quint32 start = QRandomGenerator::global()->bounded(Addresses);
    for (quint32 attempt = 0; attempt < 500 && !m_server->isListening(); ++attempt) {
        const quint32 n = (start + attempt) % Addresses;
        m_server->listen(QHostAddress(QStringLiteral("127.43.%1.%2").arg(n / 250 + 1).arg(n % 250 + 1)), port);
    }
    return m_server->isListening();
}

bool FakeIrcServer::hasClient() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

bool FakeIrcServer::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return hasClient(); }, timeoutMs);
}

void FakeIrcServer::send(const QByteArray &bytes)
{
    if (!m_client)
        return;
    m_client->write(bytes);
    m_client->flush();
}

void FakeIrcServer::closeClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}

void FakeIrcServer::abortClient()
{
    if (m_client)
        m_client->abort();
}

bool FakeIrcServer::waitForReceived(const QByteArray &needle, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_received.contains(needle); }, timeoutMs);
}

void FakeIrcServer::clearLines()
{
    m_lines.clear();
    m_taken = 0;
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
    (void)QTest::qWaitFor(
        [&] {
            for (const QString &line : std::as_const(m_lines)) {
                if (line.startsWith(prefix)) {
                    found = line;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QString FakeIrcServer::waitFor(const QRegularExpression &pattern, int timeoutMs)
{
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            for (qsizetype i = m_taken; i < m_lines.size(); ++i) {
                if (pattern.match(m_lines.at(i)).hasMatch()) {
                    found = m_lines.at(i);
                    m_taken = i + 1;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QStringList FakeIrcServer::take()
{
    const QStringList taken = m_lines.mid(m_taken);
    m_taken = m_lines.size();
    return taken;
}
