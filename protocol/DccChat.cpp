#include "protocol/DccChat.h"

#include "protocol/DccEngine.h"

#include <QTcpSocket>

void DccChat::offer()
{
    if (!DccProtocol::isUsableNick(m_nick)) {
        end(QStringLiteral("Cannot offer a chat to \"%1\": not a nick").arg(m_nick));
        return;
    }
    if (m_engine->passive()) {
        m_token = m_engine->newToken();
        m_engine->sendLine(DccProtocol::chatOfferLine(m_nick, m_engine->offerAddress(), 0, m_token));
        awaitPeerWord(QStringLiteral("the peer did not answer the passive chat offer"));
        return;
    }
    const int port = listen();
    if (port != 0)
        m_engine->sendLine(DccProtocol::chatOfferLine(m_nick, m_engine->offerAddress(), port));
}

void DccChat::answerPassive(const QString &token)
{
    m_token = token;
    const int port = listen();
    if (port != 0)
        m_engine->sendLine(DccProtocol::chatOfferLine(m_nick, m_engine->offerAddress(), port, token));
}

void DccChat::accept(const QString &address, int port)
{
    connectTo(address, port);
}

void DccChat::send(const QString &line)
{
    if (hasEnded())
        return;
    QByteArray bytes = line.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes.append("\r\n");
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write(bytes);
        return;
    }
    // Typed before the peer connected: sent once it has.
    if (m_unsent.size() + bytes.size() <= MaxUnsent)
        m_unsent.append(bytes);
}

void DccChat::started()
{
    m_socket->write(m_unsent);
    m_unsent.clear();
}

void DccChat::readable()
{
    if (m_socket->isReadable())
        m_lines.append(m_socket->readAll());
    while (std::optional<QByteArray> line = m_lines.next()) {
        const QString text = QStringLiteral("<%1>   %2").arg(m_nick, DccProtocol::decodeLine(*line));
        if (!raiseForWindow([this, text](QObject *window) { Q_EMIT m_engine->onWindowOutput(text, window); })
            || hasEnded())
            return;
    }
}

void DccChat::peerClosed()
{
    readable();
    if (hasEnded())
        return;
    // A last line without its LF still counts.
    if (m_lines.pending() > 0) {
        m_lines.append("\n");
        readable();
        if (hasEnded())
            return;
    }
    end(QString());
}

bool DccChat::raiseOutcome(const QString &failure)
{
    if (!DccConnection::raiseOutcome(failure))
        return false;
    return raiseForWindow([this](QObject *window) { Q_EMIT m_engine->onDCCChatClose(m_nick, window); });
}
