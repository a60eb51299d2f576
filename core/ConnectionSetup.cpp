// Where a connection goes and how: the server's own settings (port, TLS, passwords, SASL,
// certificates), irc:// addresses, the certificate question, and the IRCv3 events that change
// what the windows show.

#include "core/ClientManager.h"

#include "core/IrcUrl.h"
#include "core/Ircv3Events.h"
#include "core/SecretStore.h"
#include "core/ServerProfile.h"
#include "core/SettingDescriptors.h"
#include "core/SessionScope.h"
#include "core/Settings.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "core/ProgramDir.h"
#include "protocol/IrcEngine.h"
#include "protocol/TlsCertificates.h"
#include "text/IniFile.h"

#include <QDir>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int ErrorColour = 4;   // red, as for the server's error lines

} // namespace

void ClientManager::setUpSession(const ServerChoice &choice)
{
    // A settings file written by hand may lack the names: the server needs a nick.
    for (const char *name : {"NickName", "Username", "RealName"})
        if (property(name).toString().trimmed().isEmpty())
            setProperty(name, SettingDefault(QLatin1String(name)));

    const IniFile settings(settingsPath());
    ServerProfile profile =
        ReadServerProfile(settings, QDir(m_programDirectory).filePath(ServerListFileName()), choice.name);
    // A password in the file keeps the file to its owner; without one, the secret service may hold it.
    if (!profile.password.isEmpty() || !profile.saslPassword.isEmpty())
        SecretStore::restrictToOwner(settingsPath());
    if (profile.password.isEmpty())
        profile.password = SecretStore::read(profile.host, QStringLiteral("PASSWORD")).value_or(QString());
    if (profile.saslPassword.isEmpty() && !profile.sasl.isEmpty())
        profile.saslPassword = SecretStore::read(profile.host, QStringLiteral("SASLPASSWORD")).value_or(QString());
    // A network of the Network List brings its own login and names.
    QString userName = Username, realName = RealName;
    if (const std::optional<Network> &network = m_session->network) {
        if (!network->password.isEmpty())
            profile.password = network->password;
        if (!network->sasl.isEmpty()) {
            profile.sasl = network->sasl;
            profile.account = network->account;
            profile.saslPassword = network->saslPassword;
        }
        if (!network->nick.isEmpty())
            m_session->nick = network->nick;
        if (!network->altNick.isEmpty())
            m_session->altNick = network->altNick;
        if (!network->userName.isEmpty())
            userName = network->userName;
        if (!network->realName.isEmpty())
            realName = network->realName;
    }
    const bool tls = choice.tls.value_or(profile.tls);
    // A TLS switch without a port of its own uses the TLS port, not the server's plain one.
    m_session->serverPort = choice.port > 0 ? choice.port : tls == profile.tls ? profile.port : DefaultPort(tls);

    m_session->irc->setProperty("LocalAddress", quint32(0));
    m_session->irc->setProperty("ServerPort", m_session->serverPort);
    m_session->irc->setProperty("ServerName", m_session->serverName);
    m_session->irc->setProperty("NickName", m_session->nick);
    m_session->irc->setProperty("RealName", realName);
    m_session->irc->setProperty("Retries", Retries);
    m_session->irc->setProperty("Username", userName);
    m_session->irc->setProperty("ServerName", m_session->serverName);
    m_session->irc->setTls(tls);
    m_session->irc->setServerPassword(profile.password);
    m_session->irc->setSasl({profile.sasl, profile.account, profile.saslPassword, profile.saslRequired});
    m_session->irc->setClientCertificateFile(profile.certFile);
    QString trusted = profile.fingerprint;
    if (trusted.isEmpty() && m_session->onceTrustedHost.compare(choice.name, Qt::CaseInsensitive) == 0)
        trusted = m_session->onceTrustedFingerprint;
    m_session->onceTrustedHost.clear();
    m_session->onceTrustedFingerprint.clear();
    if (!profile.fingerprint.isEmpty() && NormalizedFingerprint(profile.fingerprint).isEmpty())
        AppendLine(consoleOutput(),
                   QStringLiteral("FINGERPRINT of %1 is not a SHA-256 fingerprint (64 hex digits); no "
                                  "certificate is trusted by it")
                       .arg(choice.name),
                   ErrorColour);
    m_session->irc->setTrustedFingerprint(trusted);
    m_ircv3->configure();
}


void ClientManager::OpenIrcUrl(const QString &url)
{
    const std::optional<IrcUrl> address = ParseIrcUrl(url);
    if (!address) {
        AppendLine(consoleOutput(), QStringLiteral("Not an irc:// or ircs:// address: %1").arg(url), ErrorColour);
        return;
    }
    QList<ChannelToJoin> channels;
    for (const QString &channel : address->channels)
        channels.append({channel, QString()});
    // The open connection to that server takes the channels; else a session beside the others.
    if (NetworkSession *open = sessionForServer(address->host, address->port); open && open->connected) {
        SessionScope scope(*this, open);
        for (const ChannelToJoin &channel : channels)
            Send(QStringLiteral("JOIN ") + channel.name + QStringLiteral("\r\n"));
        return;
    }
    NetworkSession *target = sessionForServer(address->host, address->port);
    if (!target)
        target = isUnused(m_session) ? m_session : addSession(uniqueSessionName(address->host, address->port));
    SessionScope scope(*this, target);
    ServerChoice choice{address->host, address->port, std::nullopt};
    if (address->tls)
        choice.tls = true;
    m_session->serverForNextAttempt = choice;
    m_session->channelsToJoin = channels;
    ConnectToIrc();
}

bool ClientManager::isUnused(const NetworkSession *session) const
{
    return !session->connected && !session->irc && session->chanWins->isEmpty() && session->messWins->isEmpty();
}

void ClientManager::joinRequestedChannels()
{
    QList<ChannelToJoin> channels = std::exchange(m_session->channelsToJoin, {});
    // After a lost connection: the channels that were joined, with their keys.
    for (const ChannelToJoin &joined : std::as_const(m_session->joined)) {
        const bool listed = std::any_of(channels.cbegin(), channels.cend(), [&](const ChannelToJoin &channel) {
            return channel.name.compare(joined.name, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            channels.append(joined);
    }
    for (const ChannelToJoin &channel : std::as_const(channels)) {
        m_session->rememberJoined(channel.name, channel.key);
        Send(QStringLiteral("JOIN ") + channel.name + (channel.key.isEmpty() ? QString() : u' ' + channel.key)
             + QStringLiteral("\r\n"));
    }
    for (const QString &command : std::as_const(m_session->commandsAfterConnect))
        ProcessUserCommands(consoleOutput(), command, QString());
}

// The attempt stopped at a certificate nobody vouches for: the user decides, and the client
// connects again when it may. The session is released only after its event.
void ClientManager::handleUntrustedCertificate(const QString &szHost, const QString &szDetails,
                                               const QString &szFingerprint)
{
    m_router->HoldEvents();
    const WindowFactory::CertificateChoice answer = m_windows->askAboutCertificate(szHost, szDetails);
    m_router->ReleaseEvents();
    if (answer == WindowFactory::CertificateChoice::Cancel) {
        AppendLine(consoleOutput(),
                   QStringLiteral("Not connected to %1: its certificate is not trusted").arg(szHost), ErrorColour);
        return;
    }
    if (answer == WindowFactory::CertificateChoice::AlwaysTrust) {
        IniFile settings(settingsPath());
        if (!settings.write(ServerSectionName(szHost), QStringLiteral("FINGERPRINT"), szFingerprint))
            AppendLine(consoleOutput(),
                       QStringLiteral("Could not store the certificate's fingerprint in %1").arg(settingsPath()),
                       ErrorColour);
    }
    m_session->onceTrustedHost = szHost;
    m_session->onceTrustedFingerprint = szFingerprint;
    QTimer::singleShot(0, this, [this] { Reconnect(); });
}

void ClientManager::handleNickAway(const IrcAwayEvent &event)
{
    for (const QString &key : m_session->chanWins->keys()) {
        if (ChannelView *window = channelWindow(key))
            if (window->nickList())
                window->nickList()->setAway(event.sender.nick, event.away);
    }
}

bool ClientManager::echoesOwnMessages() const
{
    return m_session->irc && m_session->irc->hasCapability(QStringLiteral("echo-message"));
}

// The server's copy of what the user said: shown now, as the window would have shown it.
void ClientManager::handleEchoMessage(const IrcMessageEvent &event)
{
    const QString &target = event.target, &text = event.text;
    const QChar marker(1);
    WindowView *window = target.startsWith(QLatin1Char('#')) ? static_cast<WindowView *>(channelWindow(target))
                                                             : m_session->messWins->find(target);
    if (!window || !m_ircv3->takeLiveLine(target, m_session->nick, event))
        return;
    if (text.startsWith(marker + QStringLiteral("ACTION"))) {
        QString action = text.mid(7);
        if (action.endsWith(marker))
            action.chop(1);
        appendEvent(window->output(), LineEvent::OwnAction,
                    {.nick = m_session->nick, .text = action.startsWith(u' ') ? action.mid(1) : action}, CLR_ACTION);
    } else if (!text.startsWith(marker)) {
        appendEvent(window->output(), LineEvent::OwnMessage, {.nick = m_session->nick, .text = text}, CLR_MESSAGE);
    }
}
