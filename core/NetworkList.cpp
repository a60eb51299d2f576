/*
 * Keeps the user's IRC networks in memory and in networks.ini, with their passwords in a secret
 * store where it accepts them. Loading parses the file section by section or, when there is none,
 * combines built-in networks with the older per-server settings. Sections pass the same check as
 * edits, so one that breaks the rules is reported and left out. Loading also records which secrets
 * came from the store, and saving clears those no longer in use. If loading met problems, the next
 * save first moves the old file aside, which works only when load ran before save on the same
 * object.
 */
#include "core/NetworkList.h"

#include "core/NetworkProxy.h"
#include "core/SecretStore.h"
#include "core/ServerList.h"
#include "core/ServerProfile.h"
#include "core/Settings.h"
#include "core/ProgramDir.h"
#include "text/IniFile.h"
#include "text/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {
const QString ListSection = QStringLiteral("NETWORKLIST");
const QString NetworkPrefix = QStringLiteral("NETWORK ");
const QString PasswordKey = QStringLiteral("PASSWORD");
const QString SaslPasswordKey = QStringLiteral("SASLPASSWORD");
const QString ProxyPasswordKey = QStringLiteral("PROXYPASSWORD");
const QStringList SaslMechanisms = {QStringLiteral("PLAIN"), QStringLiteral("EXTERNAL"),
                                    QStringLiteral("SCRAM-SHA-256")};
// COMMAND keys are matched by pattern instead. The list copies PasswordKey and its siblings during
// static initialisation, which follows the order of definition, so those constants must stay above
// it.
const QStringList KnownKeys = {
    QStringLiteral("SERVERS"),  QStringLiteral("NICK"),    QStringLiteral("ALTNICK"),
    QStringLiteral("USERNAME"), QStringLiteral("REALNAME"), PasswordKey,
    QStringLiteral("SASL"),     QStringLiteral("ACCOUNT"), SaslPasswordKey,
    QStringLiteral("CHANNELS"), QStringLiteral("CONNECTATSTART"), QStringLiteral("PROXY"),
    QStringLiteral("PROXYUSER"), ProxyPasswordKey};

class DesktopSecretStore : public NetworkSecrets
{
public:
    std::optional<QString> read(const QString &section, const QString &key) override
    {
        return SecretStore::readSection(section, key);
    }
    bool write(const QString &section, const QString &key, const QString &secret) override
    {
        return SecretStore::writeSection(section, key, secret);
    }
};

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// True for empty text too, so callers that need a value test for that themselves; a channel key
// may be empty. Commas are barred because they separate entries in SERVERS and CHANNELS, blanks
// because they separate host from port and channel from key.
bool IsWord(const QString &text)
{
    static const QRegularExpression blankOrComma(QStringLiteral("[\\s,]"));
    return !text.contains(blankOrComma);
}

// A value as the file holds it: quoted when the reader would otherwise strip blanks or quotes.
QString FileValue(const QString &value)
{
    // A value already enclosed in quotes gets a second pair, so "abc" is written as ""abc"" and
    // keeps its own quotes when the outer pair is stripped. The size test stops a lone quote mark,
    // which both starts and ends with one, from counting as enclosed.
    const bool enclosed = value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
    return enclosed || value != value.trimmed() ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

// The inverse of SectionReader::servers: irc.example.org with port 6697 and TLS gives
// "irc.example.org +6697", without TLS "irc.example.org 6697".
QString ServerText(const NetworkServer &server)
{
    return server.host + QLatin1Char(' ') + (server.tls ? QStringLiteral("+") : QString())
           + QString::number(server.port);
}

QString ChannelText(const NetworkChannel &channel)
{
    return channel.key.isEmpty() ? channel.name : channel.name + QLatin1Char(' ') + channel.key;
}

// One "[NETWORK name]" block; problems go to `problems`, each naming the section.
class SectionReader
{
public:
    // Both arguments are kept as references, so the reader must not outlive the section or the
    // list of problems.
    SectionReader(const IniSection &section, QStringList &problems) : m_section(section), m_problems(problems) {}

    // The first match wins when a key is repeated. An absent key gives nullopt, a key without a
    // value gives an empty string; load relies on that difference for the passwords.
    std::optional<QString> value(const QString &key) const
    {
        for (const auto &[name, value] : m_section.values)
            if (name.compare(key, Qt::CaseInsensitive) == 0)
                return value;
        return std::nullopt;
    }
    QString text(const char *key) const { return value(QLatin1String(key)).value_or(QString()); }

    void problem(const QString &what) { m_problems << QStringLiteral("networks.ini, [%1]: %2").arg(m_section.name, what); }

    // A bad entry costs the network that one server, not the others. The characters of the host
    // are not checked here; problemOf does that when load calls add.
    QList<NetworkServer> servers()
    {
        QList<NetworkServer> servers;
        for (const QString &entry : text("SERVERS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Runs of blanks collapse first, so "  host   +6697 " gives two words. An entry of
            // blanks alone gives none and is skipped without a report.
            QStringList words = entry.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            // "host/port" (and "host/+port"), as other clients write a server, is "host port".
            if (words.size() == 1 && words.first().contains(QLatin1Char('/')))
                words = words.first().split(QLatin1Char('/'));
            // A host alone gets the default port without TLS. "irc.example.org/+6697" is two words
            // by now, and its second word is parsed as the port. Three or more words also pass
            // through here and are refused by the size test below.
            const std::optional<PortText> port =
                words.size() == 1 ? PortText{DefaultPort(false), false} : ParsePortText(words.at(1));
            if (words.size() > 2 || !port) {
                problem(QStringLiteral("the server \"%1\" is not a host and a port from 1 to 65535 (\"+\" before "
                                       "it for TLS); it is left out")
                            .arg(entry.trimmed()));
                continue;
            }
            servers.append({words.at(0), port->port, port->tls});
        }
        return servers;
    }

    QList<NetworkChannel> channels()
    {
        QList<NetworkChannel> channels;
        for (const QString &entry : text("CHANNELS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList words = entry.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            if (words.size() > 2) {
                problem(QStringLiteral("the channel \"%1\" is not a channel and its key; it is left out").arg(entry.trimmed()));
                continue;
            }
            // value(1) gives an empty key when the entry has one word, where at(1) would be out of
            // range.
            channels.append({words.at(0), words.value(1)});
        }
        return channels;
    }

    // COMMAND1, COMMAND2, ... in the order of their numbers.
    QStringList commands() const
    {
        static const QRegularExpression commandKey(QStringLiteral("^COMMAND(\\d+)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        // Sorting by number rather than by key text puts COMMAND2 before COMMAND10. A number too
        // long for the type converts to 0, so its command comes first.
        QList<std::pair<qulonglong, QString>> numbered;
        for (const auto &[name, value] : m_section.values) {
            const QRegularExpressionMatch match = commandKey.match(name);
            if (match.hasMatch() && !value.isEmpty())
                numbered.append({match.captured(1).toULongLong(), value});
        }
        // The sort is stable so that equal numbers, such as COMMAND1 and COMMAND01, keep their
        // order in the file.
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList commands;
        for (const auto &entry : std::as_const(numbered))
            commands << entry.second;
        return commands;
    }

    // A missing value counts as False without a report; text that cannot be parsed is False as
    // well, but reported.
    bool yesNo(const char *key)
    {
        const QString raw = text(key);
        const std::optional<bool> parsed = ParseSettingYesNo(raw);
        if (!raw.isEmpty() && !parsed)
            problem(QStringLiteral("%1=%2 is neither True nor False; False is used").arg(QLatin1String(key), raw));
        return parsed.value_or(false);
    }

    // Save writes back only what load understood. Reporting an unknown key makes load set
    // m_keepBadFile, so the ignored text survives in the backup.
    void reportUnknownKeys(const QStringList &known)
    {
        static const QRegularExpression commandKey(QStringLiteral("^COMMAND\\d+$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        for (const auto &entry : m_section.values)
            if (!known.contains(entry.first, Qt::CaseInsensitive) && !commandKey.match(entry.first).hasMatch())
                problem(QStringLiteral("the key %1 is not known; it is ignored").arg(entry.first));
    }

private:
    const IniSection &m_section;
    QStringList &m_problems;
};
} // namespace

// Built on the first call and kept until the program ends, so lists can hold its address without
// owning it.
NetworkSecrets &DesktopSecrets()
{
    static DesktopSecretStore store;
    return store;
}

// Only the pointer is kept, so a store passed in must outlive the list. Null selects the desktop
// store.
NetworkList::NetworkList(NetworkSecrets *secrets) : m_secrets(secrets ? secrets : &DesktopSecrets()) {}

// Lower case matches the case-insensitive lookup of names: "Libera.Chat" and "libera.chat" both
// give "NETWORK libera.chat". With another form here, secrets already stored would no longer be
// found.
QString NetworkList::secretSection(const QString &networkName)
{
    return NetworkPrefix + networkName.trimmed().toLower();
}

QList<Network> NetworkList::presets()
{
    const auto preset = [](const char *name, const char *host) {
        Network network;
        network.name = QLatin1String(name);
        network.servers = {{QLatin1String(host), 6697, true}};
        return network;
    };
    return {preset("Libera.Chat", "irc.libera.chat"), preset("OFTC", "irc.oftc.net"),
            preset("Rizon", "irc.rizon.net"), preset("EsperNet", "irc.esper.net"),
            preset("hackint", "irc.hackint.org")};
}

// The host doubles as the name of the network. Nick and user names are not set, so they stay empty
// and the defaults apply.
Network NetworkList::fromServerProfile(const ServerProfile &profile)
{
    Network network;
    network.name = profile.host;
    network.servers = {{profile.host, profile.port, profile.tls}};
    network.password = profile.password;
    network.sasl = profile.sasl;
    network.account = profile.account;
    network.saslPassword = profile.saslPassword;
    return network;
}

// Returns the first problem as a sentence for the user, or an empty string when the network can be
// stored. Name, host, channel and key are trimmed before testing because update stores them
// trimmed, so blanks around them are no fault.
QString NetworkList::problemOf(const Network &network)
{
    const QString name = network.name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("A network needs a name.");
    // The name is written on one line between "[NETWORK " and "]", so either character would break
    // the section header.
    if (name.contains(QLatin1Char(']')) || HasLineBreak(name))
        return QStringLiteral("The name of a network cannot hold \"]\" or a line break.");
    if (network.servers.isEmpty())
        return QStringLiteral("The network %1 needs a server.").arg(name);
    for (const NetworkServer &server : network.servers) {
        if (server.host.trimmed().isEmpty() || !IsWord(server.host.trimmed()))
            return QStringLiteral("The server \"%1\" of %2 is not a host name (no blanks or commas).").arg(server.host, name);
        if (server.port < 1 || server.port > 65535)
            return QStringLiteral("The port of %1 must be a number from 1 to 65535.").arg(server.host);
    }
    for (const NetworkChannel &channel : network.channels) {
        if (channel.name.trimmed().isEmpty() || !IsWord(channel.name.trimmed()) || !IsWord(channel.key.trimmed()))
            return QStringLiteral("The channel \"%1\" of %2 and its key cannot hold blanks or commas.")
                .arg(channel.name, name);
    }
    // These are saved as one KEY=value line, so a line break would turn the rest of the value into
    // a line of its own.
    for (const QString &field : {network.nick, network.altNick, network.userName, network.realName, network.password,
                                 network.sasl, network.account, network.saslPassword})
        if (HasLineBreak(field))
            return QStringLiteral("The fields of %1 cannot hold line breaks.").arg(name);
    for (const QString &command : network.commands)
        if (HasLineBreak(command))
            return QStringLiteral("A command of %1 cannot hold a line break.").arg(name);
    if (const QString proxy = ProxyProblem(network.proxy); !proxy.isEmpty())
        return QStringLiteral("%1: %2").arg(name, proxy);
    // The comparison is case-sensitive: "plain" is refused here. Load converts the file's text to
    // upper case first; other callers must pass it that way.
    if (!network.sasl.isEmpty() && !SaslMechanisms.contains(network.sasl))
        return QStringLiteral("%1 is not a SASL mechanism the client knows (%2).").arg(network.sasl, SaslMechanisms.join(QStringLiteral(", ")));
    return QString();
}

// Only the argument is trimmed, since update stores names already trimmed. Returns -1 when nothing
// matches.
int NetworkList::indexOf(const QString &name) const
{
    for (int i = 0; i < m_networks.size(); ++i)
        if (m_networks.at(i).name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<Network> NetworkList::find(const QString &name) const
{
    const int index = indexOf(name);
    return index < 0 ? std::nullopt : std::optional<Network>(m_networks.at(index));
}

// Gives a copy of the first network that lists the host, so changing the result does not change
// the list.
std::optional<Network> NetworkList::networkForHost(const QString &host) const
{
    for (const Network &network : m_networks)
        for (const NetworkServer &server : network.servers)
            if (server.host.compare(host.trimmed(), Qt::CaseInsensitive) == 0)
                return network;
    return std::nullopt;
}

// A null name tells update to append. An empty but non-null string would be looked up as an
// existing network instead.
bool NetworkList::add(const Network &network, QString *error)
{
    return update(QString(), network, error);
}

// Nothing in the list changes unless all the checks pass. The first problem found is the one
// reported, and error may be null.
bool NetworkList::update(const QString &name, const Network &network, QString *error)
{
    const int index = name.isNull() ? -1 : indexOf(name);
    QString problem = problemOf(network);
    const int sameName = indexOf(network.name);
    if (problem.isEmpty() && !name.isNull() && index < 0)
        problem = QStringLiteral("There is no network %1.").arg(name);
    // When entry 2 is edited, sameName is 2 if the name is kept or changes only in case, which is
    // allowed; 0 would mean that another network holds it. When adding, index is -1, so any match
    // is refused.
    if (problem.isEmpty() && sameName >= 0 && sameName != index)
        problem = QStringLiteral("There is already a network %1.").arg(m_networks.at(sameName).name);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    Network stored = network;
    stored.name = network.name.trimmed();
    for (NetworkServer &server : stored.servers)
        server.host = server.host.trimmed();
    for (NetworkChannel &channel : stored.channels)
        channel = {channel.name.trimmed(), channel.key.trimmed()};
    // A null QString equals an empty one, so this drops the empty commands; a command of blanks
    // stays.
    stored.commands.removeAll(QString());
    if (index < 0)
        m_networks.append(stored);
    else
        m_networks[index] = stored;
    return true;
}

// Secrets in the store are not touched here. The next save clears them, as they are in
// m_storedSecrets but belong to no network it writes.
bool NetworkList::remove(const QString &name)
{
    const int index = indexOf(name);
    if (index < 0)
        return false;
    m_networks.removeAt(index);
    return true;
}

// Hosts from the server list come first, then those from the settings. Empty or unusable names are
// dropped, and so are repeats in any letter case.
QList<Network> NetworkList::importedServers(const QString &programDir)
{
    const QDir dir(programDir);
    const QString serverListPath = dir.filePath(ServerListFileName());
    const IniFile settings(dir.filePath(SettingsFileName()));
    QStringList hosts = ReadServerList(serverListPath);
    // Settings that cannot be read count as having no sections. The 7 is the length of "SERVER ",
    // so "SERVER irc.example.org" gives "irc.example.org".
    for (const IniSection &section : settings.sections().value_or(QList<IniSection>()))
        if (section.name.startsWith(QStringLiteral("SERVER "), Qt::CaseInsensitive))
            hosts << section.name.mid(7).trimmed();
    QStringList seen;
    QList<Network> imported;
    for (const QString &host : std::as_const(hosts)) {
        if (host.trimmed().isEmpty() || !IsWord(host.trimmed()) || seen.contains(host.trimmed(), Qt::CaseInsensitive))
            continue;
        seen << host.trimmed();
        ServerProfile profile = ReadServerProfile(settings, serverListPath, host);
        const QString section = ServerSectionName(profile.host.toLower());
        // A password in the profile wins over the store. The store is read directly, not through
        // storedSecret, so these older entries are not recorded and save does not clear them.
        if (profile.password.isEmpty())
            profile.password = m_secrets->read(section, PasswordKey).value_or(QString());
        if (profile.saslPassword.isEmpty() && !profile.sasl.isEmpty())
            profile.saslPassword = m_secrets->read(section, SaslPasswordKey).value_or(QString());
        imported << fromServerProfile(profile);
    }
    return imported;
}

// Records where a secret was found, so that save can clear the entry once its network is removed,
// renamed or has lost the secret. An empty result leaves nothing to clear and is not recorded.
QString NetworkList::storedSecret(const QString &networkName, const QString &key)
{
    const QString section = secretSection(networkName);
    const QString secret = m_secrets->read(section, key).value_or(QString());
    if (!secret.isEmpty())
        m_storedSecrets.append({section, key});
    return secret;
}

// Returns the problems as sentences for the user, none when all went well. The state is reset
// first so that a second load does not mix with the first.
QStringList NetworkList::load(const QString &programDir)
{
    m_networks.clear();
    m_storedSecrets.clear();
    m_showAtStart = false;
    m_connectedOnce = false;
    m_keepBadFile = false;
    const QString path = QDir(programDir).filePath(fileName());
    if (!QFileInfo::exists(path)) {
        m_networks = presets();
        for (const Network &imported : importedServers(programDir)) {
            const std::optional<Network> owner = networkForHost(imported.servers.first().host);
            // No network has this host, so the imported one stands on its own, unless its name is
            // taken: lookups go by name and would find only the first.
            if (!owner) {
                if (indexOf(imported.name) < 0)
                    m_networks << imported;
                continue;
            }
            // The owner is a copy, so the entry is found again by name to be changed in place. The
            // lookup succeeds because the copy came from this same list.
            Network &known = m_networks[indexOf(owner->name)];   // the preset takes the login given its server
            if (known.password.isEmpty())
                known.password = imported.password;
            // Mechanism, account and password move together, so that a login is not mixed from two
            // sources.
            if (known.sasl.isEmpty()) {
                known.sasl = imported.sasl;
                known.account = imported.account;
                known.saslPassword = imported.saslPassword;
            }
        }
        return {};
    }

    const std::optional<QList<IniSection>> sections = IniFile(path).sections();
    // Keeping the bad file matters here: the list is now empty, and the next save would otherwise
    // replace the file with almost nothing. The file is opened again just to obtain an error text.
    if (!sections) {
        m_keepBadFile = true;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return {QStringLiteral("networks.ini could not be read (%1); no network is loaded from it").arg(file.errorString())};
    }
    QStringList problems;
    for (const IniSection &section : *sections) {
        SectionReader reader(section, problems);
        if (section.name.compare(ListSection, Qt::CaseInsensitive) == 0) {
            m_showAtStart = reader.yesNo("SHOWATSTART");
            m_connectedOnce = reader.yesNo("CONNECTEDONCE");
            reader.reportUnknownKeys({QStringLiteral("SHOWATSTART"), QStringLiteral("CONNECTEDONCE")});
            continue;
        }
        if (!section.name.startsWith(NetworkPrefix, Qt::CaseInsensitive)) {
            reader.problem(QStringLiteral("this is not a network section (\"[NETWORK name]\"); it is ignored"));
            continue;
        }
        Network network;
        network.name = section.name.mid(NetworkPrefix.size()).trimmed();
        network.servers = reader.servers();
        network.nick = reader.text("NICK");
        network.altNick = reader.text("ALTNICK");
        network.userName = reader.text("USERNAME");
        network.realName = reader.text("REALNAME");
        network.sasl = reader.text("SASL").trimmed().toUpper();
        network.account = reader.text("ACCOUNT");
        network.channels = reader.channels();
        network.commands = reader.commands();
        network.connectAtStart = reader.yesNo("CONNECTATSTART");
        QString proxyProblem;
        if (const std::optional<IrcProxySettings> proxy = ParseProxyText(reader.text("PROXY"), &proxyProblem))
            network.proxy = *proxy;
        else
            reader.problem(proxyProblem + QStringLiteral("; the network connects directly"));
        // Must follow the assignment of the parsed proxy, which replaces the whole struct and
        // would wipe the user. The same goes for the proxy password below.
        network.proxy.user = reader.text("PROXYUSER");
        reader.reportUnknownKeys(KnownKeys);
        // Cleared before add is called, because problemOf would refuse the whole network over an
        // unknown mechanism.
        if (!network.sasl.isEmpty() && !SaslMechanisms.contains(network.sasl)) {
            reader.problem(QStringLiteral("SASL=%1 is not a mechanism the client knows; the network logs in without SASL")
                               .arg(network.sasl));
            network.sasl.clear();
        }
        if (network.servers.isEmpty()) {
            reader.problem(QStringLiteral("the network has no server (SERVERS=host port,host +port); it is left out"));
            continue;
        }
        // A secret in the file is there because no secret service took it.
        const std::optional<QString> password = reader.value(PasswordKey);
        const std::optional<QString> saslPassword = reader.value(SaslPasswordKey);
        const std::optional<QString> proxyPassword = reader.value(ProxyPasswordKey);
        network.proxy.password = proxyPassword.value_or(QString());
        network.password = password.value_or(QString());
        network.saslPassword = saslPassword.value_or(QString());
        QString refused;
        if (!add(network, &refused)) {
            reader.problem(refused + QStringLiteral(" It is left out."));
            continue;
        }
        // A successful add appends, so the last entry is this network. The reference is used up
        // before the next section can grow the list.
        Network &added = m_networks.last();
        // A key in the file wins even when its value is empty; the store is asked only when the
        // key is absent.
        if (!password)
            added.password = storedSecret(added.name, PasswordKey);
        // Without SASL the stored password is neither fetched nor recorded, so save leaves it in
        // the store.
        if (!saslPassword && !added.sasl.isEmpty())
            added.saslPassword = storedSecret(added.name, SaslPasswordKey);
        if (!proxyPassword && !added.proxy.user.isEmpty())
            added.proxy.password = storedSecret(added.name, ProxyPasswordKey);
    }
    // What was reported may be missing from the list, and saving would lose it, so any problem
    // makes the next save keep a backup.
    m_keepBadFile = !problems.isEmpty();
    return problems;
}

// Works on a fresh copy from disk, so unsaved changes in another list are not written. If the flag
// is already set, nothing is written. With no file yet, the presets and imported servers are saved
// along with the flag.
bool NetworkList::markConnectedOnce(const QString &programDir, QStringList *messages, NetworkSecrets *secrets)
{
    NetworkList list(secrets);
    list.load(programDir);
    if (list.connectedOnce())
        return true;
    list.setConnectedOnce(true);
    return list.save(programDir, messages);
}

// True means the new file is in place. Messages can be added on success too, when a backup was
// kept; the pointer may be null.
bool NetworkList::save(const QString &programDir, QStringList *messages)
{
    const auto tell = [messages](const QString &message) {
        if (messages)
            *messages << message;
    };
    QStringList lines = {QLatin1Char('[') + ListSection + QLatin1Char(']'),
                         QStringLiteral("SHOWATSTART=") + YesNoText(m_showAtStart),
                         QStringLiteral("CONNECTEDONCE=") + YesNoText(m_connectedOnce)};
    QList<std::pair<QString, QString>> stillStored;
    for (const Network &network : std::as_const(m_networks)) {
        // Empty values are left out, as load reads an absent key as empty. The last argument
        // forces the key to be written anyway.
        const auto line = [&lines](const QString &key, const QString &value, bool always = false) {
            if (always || !value.isEmpty())
                lines << key + QLatin1Char('=') + FileValue(value);
        };
        // To the secret service when it takes it, else into the file.
        const QString secretPlace = secretSection(network.name);
        const auto secret = [&](const QString &key, const QString &value) {
            if (value.isEmpty())
                return;
            // After a refused write the pair is missing from stillStored, so an older value
            // recorded from the store is cleared below and the file holds the current one.
            if (m_secrets->write(secretPlace, key, value))
                stillStored.append({secretPlace, key});
            else
                line(key, value);
        };
        QStringList servers, channels;
        for (const NetworkServer &server : network.servers)
            servers << ServerText(server);
        for (const NetworkChannel &channel : network.channels)
            channels << ChannelText(channel);
        lines << QString() << QLatin1Char('[') + NetworkPrefix + network.name + QLatin1Char(']');
        line(QStringLiteral("SERVERS"), servers.join(QLatin1Char(',')), true);
        line(QStringLiteral("NICK"), network.nick);
        line(QStringLiteral("ALTNICK"), network.altNick);
        line(QStringLiteral("USERNAME"), network.userName);
        line(QStringLiteral("REALNAME"), network.realName);
        secret(PasswordKey, network.password);
        line(QStringLiteral("SASL"), network.sasl);
        line(QStringLiteral("ACCOUNT"), network.account);
        secret(SaslPasswordKey, network.saslPassword);
        line(QStringLiteral("CHANNELS"), channels.join(QLatin1Char(',')));
        // Numbers are given anew by position: commands loaded from COMMAND5 and COMMAND9 are
        // written as COMMAND1 and COMMAND2.
        for (int i = 0; i < network.commands.size(); ++i)
            line(QStringLiteral("COMMAND%1").arg(i + 1), network.commands.at(i));
        line(QStringLiteral("CONNECTATSTART"), YesNoText(network.connectAtStart), true);
        line(QStringLiteral("PROXY"), ProxyText(network.proxy));
        line(QStringLiteral("PROXYUSER"), network.proxy.user);
        secret(ProxyPasswordKey, network.proxy.password);
    }
    // Secrets of networks removed or renamed, or cleared, leave the service too.
    for (const auto &[section, key] : std::as_const(m_storedSecrets))
        if (!stillStored.contains(std::pair(section, key)))
            m_secrets->write(section, key, QString());
    // The next save compares against what this one stored, not against what load found.
    m_storedSecrets = stillStored;

    QDir().mkpath(programDir);
    const QString path = QDir(programDir).filePath(fileName());
    if (m_keepBadFile && QFileInfo::exists(path)) {
        QString backup = path + QStringLiteral(".bad");
        // Takes the first free name, .bad, then .bad2, .bad3 and so on, so that earlier backups
        // are not overwritten.
        for (int n = 2; QFileInfo::exists(backup); ++n)
            backup = path + QStringLiteral(".bad%1").arg(n);
        // Without a backup, writing would destroy the only copy of the text that load could not
        // use, so the save stops here.
        if (!QFile::rename(path, backup)) {
            tell(QStringLiteral("networks.ini had problems and could not be kept as %1, so it is not replaced")
                     .arg(QFileInfo(backup).fileName()));
            return false;
        }
        tell(QStringLiteral("networks.ini had problems; it is kept as %1").arg(QFileInfo(backup).fileName()));
        // Reset so that later saves do not move the good file aside as well.
        m_keepBadFile = false;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
    // write leaves whatever stands at the path unchanged.
    QSaveFile file(path);
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!OpenOwnerOnly(file, QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        tell(QStringLiteral("networks.ini could not be written: %1").arg(file.errorString()));
        return false;
    }
    // Comes after the commit, because only then does the new file stand at this path.
    SecretStore::restrictToOwner(path);
    return true;
}
