// Where a connection goes and how: the server's own settings (port, TLS, passwords, SASL,
// certificates), irc:// addresses, the certificate question, and the IRCv3 events that change
// what the windows show.

#include "core/ClientManager.h"

#include "core/IrcUrl.h"
#include "core/SecretStore.h"
#include "core/ServerProfile.h"
#include "core/Settings.h"
#include "core/Views.h"
#include "core/WindowRegistry.h"
#include "core/ProgramDir.h"
#include "protocol/IrcEngine.h"
#include "protocol/TlsCertificates.h"
#include "text/IniFile.h"

#include <QDir>
#include <QTimer>

namespace {
constexpr int ErrorColour = 4;   // red, as for the server's error lines

QVariant DefaultOf(const char *property)
{
    for (const SettingRow &row : SettingsTable())
        if (row.property == QLatin1String(property))
            return row.defaultValue;
    return QVariant();
}
} // namespace

void ClientManager::setUpSession(const ServerChoice &choice)
{
    // A settings file written by hand may lack the names: the server needs a nick.
    for (const char *name : {"NickName", "Username", "RealName"})
        if (property(name).toString().trimmed().isEmpty())
            setProperty(name, DefaultOf(name));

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
    const bool tls = choice.tls.value_or(profile.tls);
    // A TLS switch without a port of its own uses the TLS port, not the server's plain one.
    ServerPort = choice.port > 0 ? choice.port : tls == profile.tls ? profile.port : DefaultPort(tls);

    m_irc->setProperty("LocalAddress", quint32(0));
    m_irc->setProperty("ServerPort", ServerPort);
    m_irc->setProperty("ServerName", ServerName);
    m_irc->setProperty("NickName", NickName);
    m_irc->setProperty("RealName", RealName);
    m_irc->setProperty("Retries", Retries);
    m_irc->setProperty("Username", Username);
    m_irc->setProperty("ServerName", ServerName);
    m_irc->setTls(tls);
    m_irc->setServerPassword(profile.password);
    m_irc->setSasl({profile.sasl, profile.account, profile.saslPassword, profile.saslRequired});
    m_irc->setClientCertificateFile(profile.certFile);
    QString trusted = profile.fingerprint;
    if (trusted.isEmpty() && m_onceTrustedHost.compare(choice.name, Qt::CaseInsensitive) == 0)
        trusted = m_onceTrustedFingerprint;
    m_onceTrustedHost.clear();
    m_onceTrustedFingerprint.clear();
    if (!profile.fingerprint.isEmpty() && NormalizedFingerprint(profile.fingerprint).isEmpty())
        AppendLine(consoleOutput(),
                   QStringLiteral("FINGERPRINT of %1 is not a SHA-256 fingerprint (64 hex digits); no "
                                  "certificate is trusted by it")
                       .arg(choice.name),
                   ErrorColour);
    m_irc->setTrustedFingerprint(trusted);
}

void ClientManager::Reconnect()
{
    if (Connected)
        return;
    if (m_lastServer)
        m_serverForNextAttempt = m_lastServer;
    ConnectToIrc();
}

void ClientManager::OpenIrcUrl(const QString &url)
{
    const std::optional<IrcUrl> address = ParseIrcUrl(url);
    if (!address) {
        AppendLine(consoleOutput(), QStringLiteral("Not an irc:// or ircs:// address: %1").arg(url), ErrorColour);
        return;
    }
    if (Connected)
        DisconnectFromIrc();
    ServerChoice choice{address->host, address->port, std::nullopt};
    if (address->tls)
        choice.tls = true;
    m_serverForNextAttempt = choice;
    m_channelsToJoin = address->channels;
    ConnectToIrc();
}

void ClientManager::joinRequestedChannels()
{
    const QStringList channels = std::exchange(m_channelsToJoin, {});
    for (const QString &channel : channels)
        Send(QStringLiteral("JOIN :") + channel + QStringLiteral("\r\n"));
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
    m_onceTrustedHost = szHost;
    m_onceTrustedFingerprint = szFingerprint;
    QTimer::singleShot(0, this, [this] { Reconnect(); });
}

void ClientManager::handleNickAway(const QString &szNick, bool bAway)
{
    for (const QString &key : m_chanWins->keys()) {
        if (ChannelView *window = channelWindow(key))
            if (window->nickList())
                window->nickList()->setAway(szNick, bAway);
    }
}

bool ClientManager::echoesOwnMessages() const
{
    return m_irc && m_irc->hasCapability(QStringLiteral("echo-message"));
}

// The server's copy of what the user said: shown now, as the window would have shown it.
void ClientManager::handleEchoMessage(const QString &szTarget, const QString &szMessage)
{
    const QChar marker(1);
    WindowView *window = szTarget.startsWith(QLatin1Char('#')) ? static_cast<WindowView *>(channelWindow(szTarget))
                                                                : m_messWins->find(szTarget);
    if (!window)
        return;
    if (szMessage.startsWith(marker + QStringLiteral("ACTION")))
        AppendLine(window->output(),
                   QStringLiteral("*") + NickName + QLatin1Char(' ')
                       + szMessage.mid(8, qMax(0, szMessage.size() - 9)),
                   CLR_ACTION);
    else if (!szMessage.startsWith(marker))
        AppendLine(window->output(), QStringLiteral("[[") + NickName + QStringLiteral("]]   ") + szMessage,
                   CLR_MESSAGE);
}
