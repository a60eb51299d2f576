#include "protocol/DccEngine.h"

#include "protocol/DccChat.h"
#include "protocol/DccTransfer.h"
#include "text/AppVersion.h"

DccEngine::DccEngine(QObject *parent) : QObject(parent) {}

DccEngine::~DccEngine() = default;

QString DccEngine::version() const
{
    return AppVersion::ComponentLine(QStringLiteral("DccEngine"));
}

void DccEngine::sendLine(const QString &line) const
{
    if (m_sendLine)
        m_sendLine(line);
}

void DccEngine::launch(DccConnection *connection, const std::function<void()> &start)
{
    m_connections.removeAll(nullptr);
    m_connections.append(connection);
    Q_EMIT onAddDCCConn(connection);
    start();
}

void DccEngine::CloseConnection(quint32 handle)
{
    const QList<QPointer<DccConnection>> connections = m_connections;
    for (const QPointer<DccConnection> &connection : connections) {
        if (connection && !connection->hasEnded() && connection->handle() == handle)
            connection->close();
    }
}

void DccEngine::AcceptFile(const QString &nick, const QString &path, qint64 size, const QString &address, int port,
                           int packetSize, QObject *window)
{
    auto *receive = new DccReceive(this, nick, path, size, packetSize, window);
    launch(receive, [=] { receive->start(address, port); });
}

void DccEngine::SendFile(const QString &nick, const QString &path, qint64 size, int packetSize, QObject *window)
{
    Q_UNUSED(size); // the file's own length is offered
    auto *send = new DccSend(this, nick, path, packetSize, window);
    launch(send, [=] { send->start(); });
}

void DccEngine::AcceptChat(const QString &nick, const QString &address, int port, QObject *window)
{
    auto *chat = new DccChat(this, nick, window);
    launch(chat, [=] { chat->accept(address, port); });
}

void DccEngine::OfferChat(const QString &nick, QObject *window)
{
    auto *chat = new DccChat(this, nick, window);
    launch(chat, [=] { chat->offer(); });
}

void DccEngine::SendChatLine(const QString &line, quint32 handle)
{
    for (const QPointer<DccConnection> &connection : std::as_const(m_connections)) {
        if (auto *chat = qobject_cast<DccChat *>(connection.data()); chat && chat->handle() == handle)
            chat->send(line);
    }
}
