#include "core/NetworkSession.h"

#include "core/WindowRegistry.h"
#include "protocol/IrcEngine.h"

NetworkSession::NetworkSession(const QString &name, ConsoleView *console, QObject *parent)
    : QObject(parent), name(name), console(console), chanWins(new WindowRegistry(this)),
      messWins(new WindowRegistry(this))
{
    reconnectTimer.setSingleShot(true);
    reconnectTimer.setInterval(35000);
}

NetworkSession::~NetworkSession() = default;

void NetworkSession::rememberJoined(const QString &channel, const QString &key)
{
    for (ChannelToJoin &known : joined) {
        if (known.name.compare(channel, Qt::CaseInsensitive) == 0) {
            if (!key.isEmpty())
                known.key = key;
            return;
        }
    }
    joined.append({channel, key});
}

void NetworkSession::forgetJoined(const QString &channel)
{
    joined.removeIf([&](const ChannelToJoin &known) { return known.name.compare(channel, Qt::CaseInsensitive) == 0; });
}

ServerChoice NetworkSession::nextReconnectServer()
{
    if (servers.isEmpty())
        return lastServer.value_or(ServerChoice{serverName, serverPort, std::nullopt});
    const ServerChoice choice = servers.at(nextServer % servers.size());
    nextServer = (nextServer + 1) % servers.size();
    return choice;
}
