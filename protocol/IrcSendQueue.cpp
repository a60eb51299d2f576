#include "protocol/IrcEngine.h"

#include <QSslSocket>

// Outgoing lines through the flood control: a small burst, then a steady rate; the user's lines
// and replies first, automatic requests behind them.

namespace {
QByteArray wireLine(QStringView text)
{
    return text.toUtf8() + "\r\n";
}
} // namespace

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
            m_outbox.enqueue(wireLine(piece));
    }
    pumpQueue();
}

QString IrcEngine::automaticKey(const QString &line)
{
    const QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0).toUpper();
    if (command == QLatin1String("NICK") || command == QLatin1String("ISON") || words.size() < 2)
        return command;
    if (command == QLatin1String("CAP"))
        return line.trimmed();   // each request names other capabilities: none replaces another
    QString target = words.at(1);
    if (target.startsWith(QLatin1Char(':')))
        target.remove(0, 1);
    return command + QLatin1Char(' ') + target.toLower();
}

IrcEngine::Queued IrcEngine::queueAutomatic(const QString &line)
{
    QString text = line;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text.isEmpty() || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return Queued::Dropped;   // one line only: a request never smuggles a second command
    const QString key = automaticKey(text);
    for (AutomaticRequest &waiting : m_automatic) {
        if (waiting.key == key) {
            waiting.line = wireLine(text);
            return Queued::Merged;
        }
    }
    if (m_automatic.size() >= MaxAutomaticRequests) {
        if (m_automaticDropNoted)
            return Queued::Dropped;
        m_automaticDropNoted = true;
        return Queued::DroppedFirst;
    }
    m_automatic.append({key, wireLine(text)});
    postAutomaticPump();
    return Queued::Added;
}

bool IrcEngine::cancelAutomatic(const QString &line)
{
    const QString key = automaticKey(line);
    return m_automatic.removeIf([&](const AutomaticRequest &waiting) { return waiting.key == key; }) > 0;
}

void IrcEngine::postAutomaticPump()
{
    if (m_automaticPumpPosted)
        return;
    m_automaticPumpPosted = true;
    QMetaObject::invokeMethod(this, [this] {
        m_automaticPumpPosted = false;
        pumpQueue(Pump::AllLines);
    }, Qt::QueuedConnection);
}

void IrcEngine::clearQueues()
{
    m_outbox.clear();
    m_automatic.clear();
    m_automaticDropNoted = false;
}

void IrcEngine::writeLine(const QByteArray &line)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(line);
}

// A small burst, then one line per refill interval; order is kept within each level.
void IrcEngine::pumpQueue(Pump which)
{
    if (!isConnected())
        return;
    if (m_caps && m_caps->isNegotiating()) {
        sendRegistrationLines();
        return;
    }
    while (m_tokens > 0 && !m_outbox.isEmpty()) {
        writeLine(m_outbox.dequeue());
        --m_tokens;
    }
    while (which == Pump::AllLines && m_tokens > 0 && !m_automatic.isEmpty()) {
        writeLine(m_automatic.takeFirst().line);
        --m_tokens;
    }
    if (m_automatic.isEmpty())
        m_automaticDropNoted = false;
    if (m_tokens < m_burst && !m_refillTimer.isActive())
        m_refillTimer.start();
}

// While capabilities are negotiated the server has not registered us and refuses most commands:
// only the registration commands (another NICK after a collision, QUIT) go out, the rest wait
// in their order until CAP END.
void IrcEngine::sendRegistrationLines()
{
    const auto isRegistration = [](const QByteArray &line) {
        const QByteArray command = line.left(line.indexOf(' ')).trimmed().toUpper();
        return command == "NICK" || command == "USER" || command == "PASS" || command == "QUIT"
               || command == "CAP" || command == "AUTHENTICATE" || command == "PONG";
    };
    for (auto it = m_outbox.begin(); it != m_outbox.end();) {
        if (isRegistration(*it)) {
            writeLine(*it);
            it = m_outbox.erase(it);
        } else {
            ++it;
        }
    }
    m_automatic.removeIf([&](const AutomaticRequest &waiting) {
        if (!isRegistration(waiting.line))
            return false;
        writeLine(waiting.line);
        return true;
    });
}

void IrcEngine::refillToken()
{
    if (m_tokens < m_burst)
        ++m_tokens;
    pumpQueue(Pump::AllLines);
    if (m_tokens >= m_burst && m_outbox.isEmpty() && m_automatic.isEmpty())
        m_refillTimer.stop();
}
