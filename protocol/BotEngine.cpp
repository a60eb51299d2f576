#include "protocol/BotEngine.h"

#include "text/AppVersion.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int MaxLoginLine = 256;
constexpr int MaxCommandLine = 4096;
constexpr qsizetype MaxUnreadDuringLogin = 16 * 1024;

const QString NoAccountsReply = QStringLiteral("No bot accounts are configured; login refused.");
} // namespace

struct BotEngine::Offer
{
    QString nick;
    QTcpServer *server = nullptr;
    QTimer *deadline = nullptr;
};

// ---- the user object ----

BotUser::BotUser(BotEngine *engine, QTcpSocket *socket, const QString &nick)
    : QObject(engine), m_engine(engine), m_socket(socket), m_timer(new QTimer(this)), m_lines(MaxLoginLine), m_nick(nick)
{
    m_timer->setSingleShot(true);
    socket->setParent(this);
    const QHostAddress peer = socket->peerAddress();
    bool isIpv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIpv4);
    m_host = isIpv4 ? QHostAddress(ipv4).toString() : peer.toString();
}

void BotUser::Send(const QString &line)
{
    if (m_state == State::Ended || !m_socket)
        return;
    const QStringList pieces = QString(line).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // A trailing line break ends the last line; it does not start an empty one.
        if (i == pieces.size() - 1 && pieces[i].isEmpty() && i > 0)
            break;
        m_socket->write(pieces[i].toUtf8() + "\r\n");
    }
}

void BotUser::Disconnect()
{
    m_engine->endSession(this, QString());
}

// ---- the engine ----

BotEngine::BotEngine(QObject *parent) : RoutedObject(parent) {}

BotEngine::~BotEngine()
{
    qDeleteAll(m_offers);
}

QString BotEngine::version() const
{
    return AppVersion::ComponentLine(QStringLiteral("BotEngine"));
}

QList<BotUser *> BotEngine::users() const
{
    QList<BotUser *> loggedIn;
    for (BotUser *user : m_sessions) {
        if (user->isLoggedIn())
            loggedIn << user;
    }
    return loggedIn;
}

int BotEngine::loggedInCount() const
{
    return int(users().size());
}

void BotEngine::BeginLogin(const QString &nick)
{
    if (!DccProtocol::isUsableNick(nick) || m_offers.size() + m_sessions.size() >= m_maxConnections)
        return;
    auto offer = std::make_unique<Offer>();
    offer->nick = nick;
    offer->server = new QTcpServer(this);
    const int port = m_chatPort > 0 ? m_chatPort : m_port;
    // Only on the address the IRC connection uses, when it is known.
    const QHostAddress address = m_localAddress ? QHostAddress(m_localAddress) : QHostAddress(QHostAddress::Any);
    if (port < 0 || port > 65535 || !offer->server->listen(address, quint16(port))) {
        delete offer->server;
        return; // no port, no offer: the login simply does not happen
    }
    offer->deadline = new QTimer(offer->server);
    offer->deadline->setSingleShot(true);
    Offer *raw = offer.release();
    m_offers << raw;
    connect(raw->deadline, &QTimer::timeout, this, [this, raw] { dropOffer(raw); });
    raw->deadline->start(m_chatTimeout * 1000);
    routeSocket(raw->server, &QTcpServer::newConnection, [this, raw] { acceptChat(raw); });
    if (m_sendLine)
        m_sendLine(DccProtocol::chatOfferLine(nick, m_localAddress, raw->server->serverPort()));
    Q_EMIT onPortInUseChanged();
}

int BotEngine::portInUse() const
{
    return m_offers.isEmpty() ? 0 : m_offers.last()->server->serverPort();
}

void BotEngine::dropOffer(Offer *offer)
{
    if (!m_offers.removeOne(offer))
        return;
    offer->server->close();
    offer->server->deleteLater();
    delete offer;
    Q_EMIT onPortInUseChanged();
}

void BotEngine::acceptChat(Offer *offer)
{
    if (!m_offers.contains(offer))
        return;
    QTcpSocket *socket = offer->server->nextPendingConnection();
    const QString nick = offer->nick;
    dropOffer(offer); // one chat per offer; a second caller finds the port closed
    if (!socket)
        return;
    auto *user = new BotUser(this, socket, nick);
    m_sessions << user;
    startSession(user);
}

void BotEngine::startSession(BotUser *user)
{
    routeSocket(user->m_socket, &QTcpSocket::readyRead, [this, user] { readLines(user); });
    routeSocket(user->m_socket, &QTcpSocket::disconnected, [this, user] { endSession(user, QString()); });
    if (m_accountsFile.isEmpty() || BotAccounts(m_accountsFile).list().isEmpty()) {
        endSession(user, NoAccountsReply);
        return;
    }
    connect(user->m_timer, &QTimer::timeout, this, [this, user] {
        if (user->m_state == BotUser::State::Answering)
            checkLogin(user);
        else if (user->m_state != BotUser::State::LoggedIn)
            endSession(user, QStringLiteral("Login timed out."));
    });
    user->m_timer->start(m_loginTimeout * 1000);
    user->Send(QStringLiteral("Account name:"));
    // Lines that came before we listened to the socket raised no notification of their own.
    if (user->m_socket->bytesAvailable() > 0)
        readLines(user);
}

void BotEngine::readLines(BotUser *user)
{
    if (user->m_state == BotUser::State::Ended)
        return;
    user->m_lines.append(user->m_socket->readAll());
    if (!user->isLoggedIn() && user->m_lines.pending() > MaxUnreadDuringLogin) {
        endSession(user, QString());
        return;
    }
    while (user->m_state != BotUser::State::Answering) {
        const std::optional<QByteArray> line = user->m_lines.next();
        if (!line || !handleLine(user, *line))
            return;
    }
}

bool BotEngine::handleLine(BotUser *user, const QByteArray &line)
{
    const QString text = DccProtocol::decodeLine(line);
    switch (user->m_state) {
    case BotUser::State::AccountName:
        user->m_account = text.trimmed();
        user->m_state = BotUser::State::Password;
        user->Send(QStringLiteral("Password:"));
        return true;
    case BotUser::State::Password:
        answerLater(user, text);
        return user->m_state != BotUser::State::Ended;
    case BotUser::State::LoggedIn:
        return runCommand(user, text);
    case BotUser::State::Answering:
    case BotUser::State::Ended:
        break;
    }
    return false;
}

void BotEngine::answerLater(BotUser *user, const QString &password)
{
    user->m_password = password;
    user->m_state = BotUser::State::Answering;
    // Lines typed meanwhile wait; so does the login deadline.
    user->m_timer->start(int(m_throttle.delayFor(user->m_host)));
}

void BotEngine::checkLogin(BotUser *user)
{
    const QString password = std::exchange(user->m_password, QString());
    const qint64 locked = m_throttle.lockoutLeft(user->m_host, user->m_account);
    if (locked > 0) {
        const qint64 minutes = (locked + 59999) / 60000;
        const QString account = user->m_account;
        const QString host = user->m_host;
        const QString nick = user->m_nick;
        endSession(user, QStringLiteral("Too many failed logins from this host or for this account; try again in %1 "
                                        "minutes.").arg(minutes));
        raise([=, this] {
            Q_EMIT onLoginFailed(account, host, nick,
                                 QStringLiteral("refused, locked out for %1 more minutes").arg(minutes));
        });
        return;
    }
    int level = 0;
    if (!BotAccounts(m_accountsFile).check(user->m_account, password, &level)) {
        failedAttempt(user, QStringLiteral("wrong account name or password"));
        return;
    }
    m_throttle.recordSuccess(user->m_host, user->m_account);
    user->m_timer->stop();
    user->m_state = BotUser::State::LoggedIn;
    user->m_level = level;
    user->m_user = uniqueUserName(user->m_account);
    user->m_lines = DccProtocol::LineReader(MaxCommandLine);
    user->Send(QStringLiteral("Welcome, %1.").arg(user->m_user));
    const QString name = user->m_user;
    const QString host = user->m_host;
    const int count = loggedInCount();
    raise([=, this] { Q_EMIT onUserJoin(name, host, count); });
}

void BotEngine::failedAttempt(BotUser *user, const QString &reason)
{
    const QString account = std::exchange(user->m_account, QString());
    const QString host = user->m_host;
    const QString nick = user->m_nick;
    const int failures = m_throttle.recordFailure(host, account);
    const bool lockedOut = failures >= BotLoginThrottle::LockoutFailures;
    QString note = QStringLiteral("%1 (%2 of %3)").arg(reason).arg(failures).arg(BotLoginThrottle::LockoutFailures);
    if (lockedOut)
        note += QStringLiteral("; the host and the account are locked out for %1 minutes")
                    .arg(BotLoginThrottle::LockoutMs / 60000);
    QPointer<BotUser> alive(user);
    if (!raise([=, this] { Q_EMIT onLoginFailed(account, host, nick, note); }) || !alive)
        return;
    if (lockedOut) {
        endSession(user, QStringLiteral("Login incorrect. Too many failed logins; try again in %1 minutes.")
                             .arg(BotLoginThrottle::LockoutMs / 60000));
        return;
    }
    if (++user->m_failures >= MaxFailuresPerConnection) {
        endSession(user, QStringLiteral("Login incorrect. Too many failed attempts; goodbye."));
        return;
    }
    user->m_state = BotUser::State::AccountName;
    user->m_timer->start(m_loginTimeout * 1000);
    user->Send(QStringLiteral("Login incorrect.\nAccount name:"));
    readLines(user);   // lines typed during the delay
}

bool BotEngine::runCommand(BotUser *user, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QString command = blank < 0 ? trimmed : trimmed.left(blank);
    const QString params = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    if (command.compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0) {
        endSession(user, QStringLiteral("Goodbye."));
        return false;
    }
    QPointer<BotUser> alive(user);
    if (!raise([=, this] {
            if (alive)
                Q_EMIT onUserCommand(alive.data(), command, params);
        }))
        return false;
    return alive && user->m_state == BotUser::State::LoggedIn;
}

void BotEngine::endSession(BotUser *user, const QString &farewell)
{
    if (user->m_state == BotUser::State::Ended || !m_sessions.contains(user))
        return;
    const bool wasLoggedIn = user->isLoggedIn();
    if (!farewell.isEmpty())
        user->Send(farewell);
    user->m_state = BotUser::State::Ended;
    user->m_timer->stop();
    m_sessions.removeOne(user);
    user->m_socket->disconnect(this);
    DccProtocol::closeGracefully(user->m_socket);
    user->m_socket = nullptr;
    user->deleteLater();
    if (wasLoggedIn) {
        const QString name = user->m_user;
        const int count = loggedInCount();
        raise([=, this] { Q_EMIT onUserPart(name, count); });
    }
}

QString BotEngine::uniqueUserName(const QString &account) const
{
    const QList<BotUser *> loggedIn = users();
    const auto taken = [&](const QString &name) {
        return std::any_of(loggedIn.begin(), loggedIn.end(), [&](const BotUser *other) {
            return other->m_user.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    QString name = account;
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1#%2").arg(account).arg(n);
    return name;
}
