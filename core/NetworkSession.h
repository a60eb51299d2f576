#pragma once

#include "core/Ircv3State.h"
#include "core/Network.h"
#include "core/RecentSpeakers.h"
#include "text/HighlightWords.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class ChannelView;
class ConsoleView;
class IrcEngine;
class WindowRegistry;

// Which server an attempt goes to: the name, and the port and TLS when they were chosen.
struct ServerChoice {
    QString name;
    int port = 0;                 // 0: the server's own port
    std::optional<bool> tls;      // nullopt: the server's own setting
};

// A channel to join on a network, with its key ("" for none).
struct ChannelToJoin {
    QString name;
    QString key;
};

// One network's connection and everything that belongs to it: the IRC engine of the current
// attempt, the own nick, the server, its windows' registries and server window, and the state
// that lasts while connected. Its windows outlive the connection: a reconnect keeps them and
// rejoins the channels that were joined. The client object handles the session's events and
// keeps one session current while it does (see ClientManager).
class NetworkSession : public QObject
{
    Q_OBJECT
public:
    NetworkSession(const QString &name, ConsoleView *console, QObject *parent = nullptr);
    ~NetworkSession() override;

    // The network's name as the window list and BOT.Network show it (a host for an ad-hoc server).
    QString name;
    ConsoleView *console = nullptr;   // this network's server window
    WindowRegistry *chanWins = nullptr;
    WindowRegistry *messWins = nullptr;
    std::unique_ptr<IrcEngine> irc;   // null until the first attempt

    bool connected = false;
    QString nick, altNick;            // the own nick now, and the one to try next
    QString serverName;
    int serverPort = 6667;
    // The network's servers in turn for reconnects (empty: serverName alone), and the next one.
    QList<ServerChoice> servers;
    int nextServer = 0;
    QStringList commandsAfterConnect;
    // The network of the Network List this session connects to (none: a server typed or linked).
    std::optional<Network> network;
    // The user asked to leave the server: no automatic reconnect until the next connect.
    bool quitRequested = false;
    QTimer reconnectTimer;   // single shot: the next attempt after a lost connection
    int reconnectAttempts = 0;

    // Set by "/server" for one attempt; the last attempt's server, for a reconnect.
    std::optional<ServerChoice> serverForNextAttempt;
    std::optional<ServerChoice> lastServer;
    // A certificate the user accepted once, for the next attempt to that host.
    QString onceTrustedHost, onceTrustedFingerprint;
    // Joined at the end of the MOTD: an address's channels, then the ones to rejoin.
    QList<ChannelToJoin> channelsToJoin;
    // The channels joined now, with the keys they were joined with, for the next registration.
    QList<ChannelToJoin> joined;

    int nickRetries = 0;              // of this connection's registration
    QString configuredNick;           // the nick the registration began with
    RecentSpeakers recentSpeakers;
    HighlightMatcher highlight;   // as last made for HighLight and this session's nick
    // The channel window found last, kept while chanWins stays at that generation: a flood's
    // lines come in runs from one channel.
    struct FoundChannel {
        QString name;
        quint64 generation = 0;
        ChannelView *window = nullptr;
    };
    FoundChannel lastChannelFound;
    QHash<QString, qint64> pingsSent;   // lower-cased nick -> the time stamp of "/ping"
    bool away = false;
    bool listing = false;               // a channel list is arriving
    QHash<QString, QDeadlineTimer> namesAsked;   // lower-cased channel -> until when "/names" shows
    QStringList countsDue;                        // lower-cased channels just joined: counts when the names are in
    QStringList monitoredOnline;                  // MONITOR: the notify nicks online now
    QHash<QString, QString> channelModes;        // lower-cased channel -> "+ntk key"
    // A private sender's lines in the current window of time, and those folded past the rate.
    struct SenderRate {
        QDeadlineTimer windowEnds;
        int lines = 0;
        int folded = 0;
    };
    QHash<QString, SenderRate> privateRates;     // lower-cased nick
    Ircv3State ircv3;

    // The joined-channel list as the channels of the next registration.
    void rememberJoined(const QString &channel, const QString &key);
    void forgetJoined(const QString &channel);
    // What the next attempt of an automatic reconnect uses: the network's servers in turn.
    ServerChoice nextReconnectServer();
};
