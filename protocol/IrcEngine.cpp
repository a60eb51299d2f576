#include "protocol/IrcEngine.h"

#include "protocol/IrcMessage.h"
#include "text/AppVersion.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
constexpr char CtcpMarker = '\x01';
constexpr int LingerMs = 2000;   // how long a closed session's socket may take to deliver its last lines

bool isChannel(const QString &target)
{
    return !target.isEmpty() && QStringLiteral("#&+!").contains(target.at(0));
}

// The readable text of a reply: its parameters after the first (the target, our nick).
QString replyText(const IrcMessage &message)
{
    return (message.params.size() > 1 ? message.params.mid(1) : message.params).join(QLatin1Char(' '));
}

QString connectFailure(QAbstractSocket::SocketError error, const QTcpSocket &socket, const QString &host,
                       const QString &hostPort)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Cannot find host %1").arg(host);
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Connection refused by %1").arg(hostPort);
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Connection to %1 timed out").arg(host);
    default:
        return QStringLiteral("Cannot connect to %1: %2").arg(hostPort, socket.errorString());
    }
}
} // namespace

IrcEngine::IrcEngine(QObject *parent) : RoutedObject(parent)
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_socket && !m_connected && isRouted())
            attemptFailed(QStringLiteral("Connection to %1 timed out").arg(m_serverName));
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (isRouted())
            startAttempt();
    });
    setFloodControl(5, 1000);
    connect(&m_refillTimer, &QTimer::timeout, this, &IrcEngine::refillToken);
}

IrcEngine::~IrcEngine()
{
    Disconnect();
}

QString IrcEngine::Version() const
{
    return AppVersion::ComponentLine(QStringLiteral("IrcEngine"));
}

void IrcEngine::setFloodControl(int burst, int intervalMs)
{
    m_burst = qMax(1, burst);
    m_tokens = m_burst;
    m_refillTimer.setInterval(qMax(1, intervalMs));
}

// ---- Connection ------------------------------------------------------------------------

void IrcEngine::Connect()
{
    Disconnect();
    m_attemptsLeft = m_retries;
    startAttempt();
}

void IrcEngine::Disconnect()
{
    m_attemptsLeft = 0;
    m_retryTimer.stop();
    if (isConnected()) {
        // Everything queued goes out now; the socket then lives on by itself until the server
        // closes (it does after a QUIT) or LingerMs pass, so that no line is cut off.
        while (!m_outbox.isEmpty())
            writeLine(m_outbox.dequeue());
        QTcpSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->setParent(nullptr);
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(LingerMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
    dropSocket();
    m_outbox.clear();
}

void IrcEngine::startAttempt()
{
    dropSocket();
    m_socket = new QTcpSocket(this);
    const quint64 generation = m_generation;
    // Notifications of a socket that was replaced in the meantime are ignored.
    const auto current = [this, generation](auto step) {
        return [this, generation, step](auto &&...) {
            if (generation == m_generation)
                (this->*step)();
        };
    };
    routeSocket(m_socket, &QTcpSocket::connected, current(&IrcEngine::socketConnected));
    routeSocket(m_socket, &QTcpSocket::readyRead, current(&IrcEngine::readIncoming));
    routeSocket(m_socket, &QTcpSocket::errorOccurred, current(&IrcEngine::socketError));
    routeSocket(m_socket, &QTcpSocket::disconnected, current(&IrcEngine::socketClosed));
    m_connectTimer.start(m_connectTimeoutMs);
    m_socket->connectToHost(m_serverName, quint16(m_serverPort));
}

void IrcEngine::dropSocket()
{
    ++m_generation;
    m_connectTimer.stop();
    m_refillTimer.stop();
    m_tokens = m_burst;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_connected = false;
    m_welcomed = false;
    m_closingReason.clear();
    m_inbox.clear();
    m_inboxPos = 0;
    m_skippingLongLine = false;
}

void IrcEngine::attemptFailed(const QString &reason)
{
    dropSocket();
    if (m_attemptsLeft > 0) {
        --m_attemptsLeft;
        m_retryTimer.start(m_retryDelayMs);
        raise([=, this] { Q_EMIT onServerMessage(QStringLiteral("%1; trying again").arg(reason)); });
        return;
    }
    m_outbox.clear();
    raise([=, this] { Q_EMIT onConnectFailed(reason); });
}

void IrcEngine::socketConnected()
{
    m_connectTimer.stop();
    m_connected = true;
    bool isIPv4 = false;
    const quint32 address = m_socket->localAddress().toIPv4Address(&isIPv4);
    m_localAddress = isIPv4 ? address : 0;

    const QString user = m_username.isEmpty() ? m_nickName : m_username;
    const QString realName = m_realName.isEmpty() ? user : m_realName;
    m_outbox.prepend(QStringLiteral("USER %1 0 * :%2\r\n").arg(user, realName).toUtf8());
    m_outbox.prepend(QStringLiteral("NICK %1\r\n").arg(m_nickName).toUtf8());
    pumpQueue();
    raise([=, this] { Q_EMIT onConnect(m_serverName); });
}

void IrcEngine::socketError()
{
    if (!m_socket)
        return;
    if (!m_connected)
        attemptFailed(connectFailure(m_socket->error(), *m_socket, m_serverName, hostPort()));
    else if (m_socket->state() == QAbstractSocket::UnconnectedState)
        connectionEnded();
}

void IrcEngine::socketClosed()
{
    if (m_socket && m_connected)
        connectionEnded();
}

// The server ended a connection that was up: report why, then that it is down.
bool IrcEngine::connectionEnded()
{
    const quint64 generation = m_generation;
    if (!readIncoming() || generation != m_generation)
        return false;   // a handler of the last lines released us or started anew
    QString reason;
    if (!m_closingReason.isEmpty())
        reason = QStringLiteral("Closed by the server: %1").arg(m_closingReason);
    else if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        reason = QStringLiteral("Connection closed by %1").arg(hostPort());
    else
        reason = QStringLiteral("Connection to %1 lost: %2").arg(hostPort(), m_socket->errorString());
    const bool welcomed = m_welcomed;
    dropSocket();
    m_outbox.clear();
    const bool alive = welcomed ? raise([=, this] { Q_EMIT onServerMessage(reason); })
                                : raise([=, this] { Q_EMIT onConnectFailed(reason); });
    return alive && raise([=, this] { Q_EMIT onDisconnect(m_serverName); });
}

bool IrcEngine::isConnected() const
{
    return m_socket && m_connected && m_socket->state() == QAbstractSocket::ConnectedState;
}

quint16 IrcEngine::localPort() const
{
    return isConnected() ? m_socket->localPort() : 0;
}

quint16 IrcEngine::peerPort() const
{
    return isConnected() ? m_socket->peerPort() : 0;
}

QString IrcEngine::hostPort() const
{
    return QStringLiteral("%1:%2").arg(m_serverName).arg(m_serverPort);
}

// ---- Incoming lines ----------------------------------------------------------------------

// Reads what arrived and handles every complete line. Handlers may open a modal question whose
// event loop brings us here again, so the read position lives in members. Returns false when
// we were released or the connection was replaced (the caller must return at once).
bool IrcEngine::readIncoming()
{
    if (!m_socket)
        return true;
    const quint64 generation = m_generation;
    m_inbox.append(m_socket->readAll());
    qsizetype newline;
    while ((newline = m_inbox.indexOf('\n', m_inboxPos)) >= 0) {
        const qsizetype start = m_inboxPos;
        m_inboxPos = newline + 1;
        if (m_skippingLongLine || newline - start > MaxLineLength) {
            m_skippingLongLine = false;
            continue;
        }
        // A handler may hold the thread in a modal question: its event loop reads on from
        // here, so lines already received (a PING among them) are handled meanwhile.
        if (!m_readOnPosted && m_inbox.indexOf('\n', m_inboxPos) >= 0) {
            m_readOnPosted = true;
            QMetaObject::invokeMethod(this, [this] {
                m_readOnPosted = false;
                if (isRouted())
                    readIncoming();
            }, Qt::QueuedConnection);
        }
        const QByteArray line = QByteArray::fromRawData(m_inbox.constData() + start, newline - start);
        if (!processLine(line))
            return false;
        if (generation != m_generation || !isRouted())
            return generation == m_generation;
    }
    m_inbox.remove(0, m_inboxPos);
    m_inboxPos = 0;
    if (m_inbox.size() > MaxLineLength) {
        // An endless line: drop it up to its end.
        m_inbox.clear();
        m_skippingLongLine = true;
    }
    return true;
}

const QHash<QString, IrcEngine::Handler> &IrcEngine::commandHandlers()
{
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("PING"), &IrcEngine::handlePing},
        {QStringLiteral("ERROR"), &IrcEngine::handleError},
        {QStringLiteral("PRIVMSG"), &IrcEngine::handlePrivmsg},
        {QStringLiteral("NOTICE"), &IrcEngine::handleNotice},
        {QStringLiteral("JOIN"), &IrcEngine::handleJoin},
        {QStringLiteral("PART"), &IrcEngine::handlePart},
        {QStringLiteral("QUIT"), &IrcEngine::handleQuit},
        {QStringLiteral("KICK"), &IrcEngine::handleKick},
        {QStringLiteral("NICK"), &IrcEngine::handleNick},
        {QStringLiteral("MODE"), &IrcEngine::handleMode},
        {QStringLiteral("TOPIC"), &IrcEngine::handleTopic},
        {QStringLiteral("INVITE"), &IrcEngine::handleInvite},
    };
    return handlers;
}

bool IrcEngine::processLine(const QByteArray &line)
{
    const IrcMessage message = IrcMessage::parse(line);
    if (message.command.isEmpty())
        return true;
    if (const int numeric = message.numeric())
        return handleNumeric(message, numeric);
    const auto &handlers = commandHandlers();
    auto handler = handlers.constFind(message.command);
    if (handler == handlers.cend())
        handler = handlers.constFind(message.command.toUpper());
    return handler != handlers.cend() ? (this->*handler.value())(message) : handleOther(message);
}

QString IrcEngine::senderOf(const IrcMessage &message) const
{
    return message.prefix.isEmpty() ? m_serverName : IrcMessage::nickOf(message.prefix);
}

bool IrcEngine::handlePing(const IrcMessage &message)
{
    // Answered at once, past the queue: the server must not wait behind a long paste.
    writeLine(message.params.isEmpty() ? QByteArray("PONG\r\n")
                                       : "PONG :" + message.params.last().toUtf8() + "\r\n");
    return true;
}

bool IrcEngine::handleError(const IrcMessage &message)
{
    // The server closes the link next; the text is the reason reported then.
    m_closingReason = message.params.value(message.params.size() - 1);
    return true;
}

bool IrcEngine::handlePrivmsg(const IrcMessage &message)
{
    const QString nick = senderOf(message);
    const QString target = message.params.value(0);
    const QString text = message.params.value(1);
    const bool toChannel = isChannel(target);
    const bool isCtcp = text.startsWith(QLatin1Char(CtcpMarker));
    const bool isAction = isCtcp && QStringView(text).mid(1, 6) == QLatin1String("ACTION")
                          && (text.size() == 7 || text.at(7) == QLatin1Char(' ')
                              || text.at(7) == QLatin1Char(CtcpMarker));
    if (isCtcp && !(toChannel && isAction)) {
        // The word after the marker; without arguments it keeps the closing marker.
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QString command = blank < 0 ? text.mid(1) : text.mid(1, blank - 1);
        const QString extras = blank < 0 ? QString() : text.mid(blank + 1);
        return raise([=, this] { Q_EMIT onCTCP(nick, command, extras); });
    }
    if (toChannel)
        return raise([=, this] { Q_EMIT onChanMsg(nick, target, text); });
    return raise([=, this] { Q_EMIT onPrivMsg(nick, text); });
}

bool IrcEngine::handleNotice(const IrcMessage &message)
{
    const QString sender = senderOf(message);
    QString text = message.params.value(message.params.size() - 1);
    if (text.startsWith(QLatin1Char(CtcpMarker))) {
        // A CTCP reply: shown as its plain text.
        text.remove(0, 1);
        if (text.endsWith(QLatin1Char(CtcpMarker)))
            text.chop(1);
    }
    return raise([=, this] { Q_EMIT onNotice(sender, text); });
}

bool IrcEngine::handleJoin(const IrcMessage &message)
{
    const QString nick = senderOf(message), channel = message.params.value(0);
    return raise([=, this] { Q_EMIT onNickJoin(nick, channel); });
}

bool IrcEngine::handlePart(const IrcMessage &message)
{
    const QString nick = senderOf(message), channel = message.params.value(0);
    return raise([=, this] { Q_EMIT onNickPart(nick, channel); });
}

bool IrcEngine::handleQuit(const IrcMessage &message)
{
    const QString nick = senderOf(message);
    return raise([=, this] { Q_EMIT onNickQuit(nick); });
}

bool IrcEngine::handleKick(const IrcMessage &message)
{
    const QString kicker = senderOf(message), channel = message.params.value(0);
    const QString nick = message.params.value(1), comment = message.params.value(2);
    return raise([=, this] { Q_EMIT onNickKick(nick, channel, kicker, comment); });
}

bool IrcEngine::handleNick(const IrcMessage &message)
{
    const QString oldNick = senderOf(message), newNick = message.params.value(0);
    return raise([=, this] { Q_EMIT onNickChanged(oldNick, newNick); });
}

bool IrcEngine::handleMode(const IrcMessage &message)
{
    const QString target = message.params.value(0);
    if (!isChannel(target))
        return handleOther(message);   // a user mode
    return raiseChannelModes(senderOf(message), target, message.params.mid(1));
}

bool IrcEngine::handleTopic(const IrcMessage &message)
{
    const QString nick = senderOf(message), channel = message.params.value(0);
    const QString topic = message.params.value(1);
    return raise([=, this] { Q_EMIT onTopicChanged(topic, channel, nick); });
}

bool IrcEngine::handleInvite(const IrcMessage &message)
{
    const QString nick = senderOf(message), channel = message.params.value(1);
    return raise([=, this] { Q_EMIT onNickInvite(nick, channel); });
}

bool IrcEngine::handleNumeric(const IrcMessage &message, int numeric)
{
    const QString text = replyText(message);
    switch (numeric) {
    case 1:   // welcome: registered
        m_welcomed = true;
        break;
    case 5:   // the server's features
        readServerFeatures(message);
        break;
    case 303: {   // ISON reply
        const QString nicks = message.params.size() > 1 ? message.params.last().trimmed() : QString();
        return raise([=, this] { Q_EMIT onNotifyNicks(nicks); });
    }
    case 353: {   // names reply: [target] [symbol] channel :nicks
        if (message.params.size() < 3)
            break;
        const QString channel = message.params.at(message.params.size() - 2);
        const QString nicks = message.params.last().simplified();
        return raise([=, this] { Q_EMIT onBeginNickList(channel, nicks); });
    }
    case 376:   // end of the message of the day
        return raise([=, this] { Q_EMIT onEndMOTD(); });
    case 422:   // no message of the day: an error reply that also ends it
        return raise([=, this] { Q_EMIT onError(numeric, text); }) && raise([=, this] { Q_EMIT onEndMOTD(); });
    default:
        if (numeric >= 400 && numeric <= 599)
            return raise([=, this] { Q_EMIT onError(numeric, text); });
        break;
    }
    return raise([=, this] { Q_EMIT onServerMessage(text); });
}

bool IrcEngine::handleOther(const IrcMessage &message)
{
    QStringList words;
    if (!message.prefix.isEmpty())
        words.append(IrcMessage::nickOf(message.prefix));
    words.append(message.command);
    words.append(message.params);
    const QString text = words.join(QLatin1Char(' '));
    return raise([=, this] { Q_EMIT onServerMessage(text); });
}

// One event per sign run: "+o-v a b" gives ("+o", "a") and ("-v", "b"). A mode string with one
// sign keeps all its parameters as sent.
bool IrcEngine::raiseChannelModes(const QString &setter, const QString &channel, const QStringList &params)
{
    const QString modes = params.value(0);
    const QStringList arguments = params.mid(1);
    const qsizetype signs = modes.count(QLatin1Char('+')) + modes.count(QLatin1Char('-'));
    if (signs <= 1) {
        const QString joined = arguments.join(QLatin1Char(' '));
        return raise([=, this] { Q_EMIT onChanMode(setter, channel, modes, joined); });
    }
    struct Run {
        QString modes;
        QStringList arguments;
    };
    QList<Run> runs;
    qsizetype nextArgument = 0;
    QChar sign = QLatin1Char('+');
    for (const QChar c : modes) {
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            sign = c;
            runs.append({QString(c), {}});
            continue;
        }
        if (runs.isEmpty())
            runs.append({QString(sign), {}});
        runs.last().modes.append(c);
        if (takesModeArgument(c, sign) && nextArgument < arguments.size())
            runs.last().arguments.append(arguments.at(nextArgument++));
    }
    runs.last().arguments.append(arguments.mid(nextArgument));   // whatever is left over
    for (const Run &run : std::as_const(runs)) {
        if (run.modes.size() < 2)
            continue;   // a sign without letters
        const QString runModes = run.modes, joined = run.arguments.join(QLatin1Char(' '));
        if (!raise([=, this] { Q_EMIT onChanMode(setter, channel, runModes, joined); }))
            return false;
    }
    return true;
}

bool IrcEngine::takesModeArgument(QChar letter, QChar sign) const
{
    return m_prefixModes.contains(letter) || m_listModes.contains(letter) || m_keyModes.contains(letter)
           || (sign == QLatin1Char('+') && m_setOnlyModes.contains(letter));
}

void IrcEngine::readServerFeatures(const IrcMessage &message)
{
    for (qsizetype i = 1; i + 1 < message.params.size(); ++i) {
        const QString &feature = message.params.at(i);
        if (feature.startsWith(QLatin1String("PREFIX=("))) {
            const qsizetype close = feature.indexOf(QLatin1Char(')'));
            if (close > 8)
                m_prefixModes = feature.mid(8, close - 8);
        } else if (feature.startsWith(QLatin1String("CHANMODES="))) {
            const QStringList kinds = feature.mid(10).split(QLatin1Char(','));
            m_listModes = kinds.value(0);
            m_keyModes = kinds.value(1);
            m_setOnlyModes = kinds.value(2);
        }
    }
}

// ---- Outgoing lines ----------------------------------------------------------------------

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
