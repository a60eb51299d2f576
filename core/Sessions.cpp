// The list of networks: a session per network, which one is current, and what happens to a
// session's windows when its connection goes and comes back.

#include "core/ClientManager.h"

#include "core/NetworkList.h"
#include "core/SessionScope.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

#include <algorithm>

namespace {
constexpr int ErrorColour = 4;   // red
} // namespace

QList<NetworkSession *> ClientManager::sessions() const
{
    QList<NetworkSession *> list;
    for (const auto &session : m_sessions)
        list.append(session.get());
    return list;
}

void ClientManager::setActiveSession(NetworkSession *session)
{
    if (!session || !sessions().contains(session))
        return;
    m_active = session;
    if (m_scopeDepth == 0)
        m_session = session;
}

NetworkSession *ClientManager::sessionOf(const WindowView *window) const
{
    if (!window)
        return nullptr;
    for (const auto &session : m_sessions) {
        if (session->console == window)
            return session.get();
        for (const WindowRegistry *registry : {session->chanWins, session->messWins})
            if (registry->windows().contains(const_cast<WindowView *>(window)))
                return session.get();
    }
    return nullptr;
}

NetworkSession *ClientManager::sessionOfOutput(const OutputView *view) const
{
    WindowView *window = windowOf(const_cast<OutputView *>(view));
    return sessionOf(window);
}

QString ClientManager::uniqueSessionName(const QString &name, int port) const
{
    const auto taken = [this](const QString &candidate) {
        return std::any_of(m_sessions.cbegin(), m_sessions.cend(), [&](const auto &session) {
            return session->name.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    if (!taken(name))
        return name;
    // Two servers on one host (a bouncer's networks, local test servers): the port tells them apart.
    QString candidate = port > 0 ? QStringLiteral("%1:%2").arg(name).arg(port) : name;
    for (int number = 2; taken(candidate); ++number)
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(number);
    return candidate;
}

NetworkSession *ClientManager::addSession(const QString &name)
{
    ConsoleView *console = m_windows->createServerWindow(name);
    m_sessions.push_back(std::make_unique<NetworkSession>(name, console));
    NetworkSession *session = m_sessions.back().get();
    session->nick = m_settingsNick;
    session->altNick = m_settingsAltNick;
    session->serverName = name;
    if (console)
        m_windows->windowOpened(console, session);
    return session;
}

NetworkSession *ClientManager::sessionForServer(const QString &host, int port) const
{
    for (const auto &session : m_sessions) {
        if (session->serverName.compare(host, Qt::CaseInsensitive) != 0)
            continue;
        if (port == 0 || session->serverPort == port)
            return session.get();
    }
    return nullptr;
}

void ClientManager::withSession(NetworkSession *session, const std::function<void()> &action)
{
    SessionScope scope(*this, session);
    action();
}

void ClientManager::removeSession(NetworkSession *session)
{
    if (!session || session == m_sessions.front().get())
        return;
    const auto found = std::find_if(m_sessions.begin(), m_sessions.end(),
                                    [session](const auto &candidate) { return candidate.get() == session; });
    if (found == m_sessions.end())
        return;
    withSession(session, [this] {
        disconnectWith(QuitMsg);
        CleanSessionWindows();
    });
    if (m_active == session)
        m_active = m_sessions.front().get();
    if (m_session == session)
        m_session = m_active;
    std::unique_ptr<NetworkSession> gone = std::move(*found);
    m_sessions.erase(found);
    gone.release()->deleteLater();   // this may run inside one of its own windows' handlers
}

void ClientManager::CleanSessionWindows()
{
    closeAll(m_session->chanWins);
    closeAll(m_session->messWins);
}

void ClientManager::setNickName(const QString &nick)
{
    m_settingsNick = nick;
    if (!m_session->connected)
        m_session->nick = nick;
}

void ClientManager::setAltNickName(const QString &nick)
{
    m_settingsAltNick = nick;
    if (!m_session->connected)
        m_session->altNick = nick;
}

void ClientManager::setServerName(const QString &name)
{
    m_settingsServer = name;
    if (!m_session->connected)
        m_session->serverName = name;
}

void ClientManager::setServerPort(int port)
{
    if (!m_session->connected)
        m_session->serverPort = port;
}

void ClientManager::windowClosing(WindowView *window)
{
    NetworkSession *session = sessionOf(window);
    if (!session) {
        m_dccWins->remove(QString::number(window->handle()));
        return;
    }
    SessionScope scope(*this, session);
    if (session->chanWins->find(window->tag()) == window) {
        // A channel still joined is left; one kept from a lost connection just goes.
        if (session->connected)
            Send(QStringLiteral("PART :") + window->tag() + QStringLiteral("\r\n"));
        session->forgetJoined(window->tag());
        session->chanWins->remove(window->tag());
        Q_EMIT onKillChannelWindow(window->tag());
    } else if (session->messWins->find(window->tag()) == window) {
        session->messWins->remove(window->tag());
    }
}

// The connection is gone: every window of the network says so and its nick list empties; the
// windows and their history stay for the next registration, which rejoins the channels.
void ClientManager::markDisconnected()
{
    const QString line = QStringLiteral("Disconnected from %1").arg(m_session->serverName);
    AppendLine(consoleOutput(), line, ErrorColour);
    for (WindowView *window : m_session->chanWins->windows()) {
        AppendLine(window->output(), line, ErrorColour);
        if (auto *channel = dynamic_cast<ChannelView *>(window); channel && channel->nickList()) {
            for (const QString &key : channel->nickList()->keys())
                channel->nickList()->remove(key);
        }
    }
    for (WindowView *window : m_session->messWins->windows())
        AppendLine(window->output(), line, ErrorColour);
    m_windows->sessionStateChanged(m_session);
}

void ClientManager::scheduleReconnect(NetworkSession *session)
{
    if (Retries <= 0 || !m_autoReconnect || session->quitRequested)
        return;
    session->reconnectTimer.setInterval(m_reconnectIntervalMs);
    session->reconnectTimer.disconnect(this);
    connect(&session->reconnectTimer, &QTimer::timeout, this, [this, session] {
        SessionScope scope(*this, session);
        Reconnect();
    });
    session->reconnectTimer.start();
}

void ClientManager::setAutoReconnect(bool on)
{
    m_autoReconnect = on;
    if (on && Retries <= 0)
        AppendLine(consoleOutput(), QStringLiteral("Connection Retries is 0 in Setup: a lost connection is not tried again"),
                   CLR_NOTICE);
    for (NetworkSession *session : sessions()) {
        if (!on)
            session->reconnectTimer.stop();
        else if (!session->connected && !session->quitRequested && !session->reconnectTimer.isActive())
            scheduleReconnect(session);
    }
}

void ClientManager::Reconnect()
{
    if (m_session->connected)
        return;
    m_session->serverForNextAttempt = m_session->nextReconnectServer();
    ConnectToIrc();
}

bool ClientManager::connectNetwork(const QString &name)
{
    NetworkList list;
    for (const QString &problem : list.load(m_programDirectory))
        AppendLine(consoleOutput(), problem, ErrorColour);
    const std::optional<Network> network = list.find(name.trimmed());
    if (!network || network->servers.isEmpty()) {
        AppendLine(consoleOutput(), QStringLiteral("No network named \"%1\" in the Network List").arg(name.trimmed()),
                   ErrorColour);
        return false;
    }
    connectNetwork(*network);
    return true;
}

void ClientManager::connectNetwork(const Network &network)
{
    NetworkSession *session = nullptr;
    for (const auto &candidate : m_sessions)
        if (candidate->network && candidate->network->name.compare(network.name, Qt::CaseInsensitive) == 0)
            session = candidate.get();
    if (!session)
        session = isUnused(m_session) ? m_session : addSession(uniqueSessionName(network.name));
    SessionScope scope(*this, session);
    if (session->connected)
        return;   // already there: nothing to do
    session->name = network.name;
    session->network = network;
    session->servers.clear();
    for (const NetworkServer &server : network.servers)
        session->servers.append({server.host, server.port, server.tls});
    session->nextServer = session->servers.size() > 1 ? 1 : 0;
    session->channelsToJoin.clear();
    for (const NetworkChannel &channel : network.channels)
        session->channelsToJoin.append({channel.name, channel.key});
    session->commandsAfterConnect = network.commands;
    session->serverForNextAttempt = session->servers.constFirst();
    m_windows->sessionStateChanged(session);
    ConnectToIrc();
}

void ClientManager::connectNetworksAtStart()
{
    NetworkList list;
    for (const QString &problem : list.load(m_programDirectory))
        AppendLine(consoleOutput(), problem, ErrorColour);
    for (const Network &network : list.networks())
        if (network.connectAtStart && !network.servers.isEmpty())
            connectNetwork(network);
}

void ClientManager::DisconnectAll()
{
    for (const auto &session : m_sessions)
        withSession(session.get(), [this] { DisconnectFromIrc(); });
}

void ClientManager::pollNotifyLists()
{
    const QString nicks = NOTIFYNICKS.trimmed();
    if (nicks.isEmpty())
        return;
    for (const auto &session : m_sessions) {
        if (!session->connected || (session->irc && session->irc->supportsMonitor()))
            continue;   // MONITOR tells of changes by itself: no poll
        SessionScope scope(*this, session.get());
        SendAutomatic(QStringLiteral("ISON ") + nicks + QStringLiteral("\r\n"));
    }
}
