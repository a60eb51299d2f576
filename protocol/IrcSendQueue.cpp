#include "protocol/IrcEngine.h"

#include <QTcpSocket>

// Outgoing lines through the flood control: a small burst, then a steady rate.

void IrcEngine::setFloodControl(int burst, int intervalMs)
{
    m_burst = qMax(1, burst);
    m_tokens = m_burst;
    m_refillTimer.setInterval(qMax(1, intervalMs));
}

void IrcEngine::SendData(const QString &line)
{
    for (const QStringView part : QStringView(line).tokenize(u'\n')) {
        QStringView text = part;
        while (text.endsWith(u'\r'))
            text.chop(1);
        for (const QStringView piece : text.tokenize(u'\r', Qt::SkipEmptyParts))
            m_outbox.enqueue(piece.toUtf8() + "\r\n");
    }
    pumpQueue();
}

void IrcEngine::writeLine(const QByteArray &line)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(line);
}

// A small burst, then one line per refill interval; order is kept.
void IrcEngine::pumpQueue()
{
    if (!isConnected())
        return;
    while (m_tokens > 0 && !m_outbox.isEmpty()) {
        writeLine(m_outbox.dequeue());
        --m_tokens;
    }
    if (m_tokens < m_burst && !m_refillTimer.isActive())
        m_refillTimer.start();
}

void IrcEngine::refillToken()
{
    if (m_tokens < m_burst)
        ++m_tokens;
    pumpQueue();
    if (m_tokens >= m_burst && m_outbox.isEmpty())
        m_refillTimer.stop();
}
