#pragma once

#include "core/Network.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct ServerProfile;

// Where the passwords of the networks are kept: the desktop's secret service in the client
// (DesktopSecrets()); a test may hand in its own. Sections are named as in SecretStore.
class NetworkSecrets
{
public:
    virtual ~NetworkSecrets() = default;
    // Nothing when the store has no such secret or cannot be reached.
    virtual std::optional<QString> read(const QString &section, const QString &key) = 0;
    // Stores the secret (an empty one is deleted); false when it could not be stored there.
    virtual bool write(const QString &section, const QString &key, const QString &secret) = 0;
};

// SecretStore: the desktop's secret service, when one runs.
NetworkSecrets &DesktopSecrets();

// The networks of networks.ini in the program directory: one "[NETWORK name]" section each, and
// "[NETWORKLIST]" with SHOWATSTART and CONNECTEDONCE.
//
// Without networks.ini the list is the presets and, as networks of one server each, the servers
// of servers.ini and the "[SERVER host]" sections of tarvex2.ini (a server a preset already has
// gives that preset its login instead). A save writes the whole file at once, readable by its
// owner alone; the passwords go to the secret service, and into the file only when there is none.
class NetworkList
{
public:
    explicit NetworkList(NetworkSecrets *secrets = nullptr);   // null: DesktopSecrets()

    static QString fileName() { return QStringLiteral("networks.ini"); }

    // Reads the list (a missing file gives the presets and the imported servers). Returns one
    // clear line for each problem met; what could be read is loaded and the rest left out, and
    // the next save keeps the file as it was under a backup name first.
    QStringList load(const QString &programDir);
    // False when the file could not be written (it then stays as it was, or under its backup
    // name when it had problems). `messages` gets the
    // reason, or the name a bad file was kept under.
    bool save(const QString &programDir, QStringList *messages = nullptr);

    const QList<Network> &networks() const { return m_networks; }
    std::optional<Network> find(const QString &name) const;          // regardless of case
    std::optional<Network> networkForHost(const QString &host) const;   // the first with that server

    // False, with the reason in `error`, for a network that cannot be stored (see problemOf) or
    // whose name another network has.
    bool add(const Network &network, QString *error = nullptr);
    // Replaces the network called `name` (which may be renamed).
    bool update(const QString &name, const Network &network, QString *error = nullptr);
    bool remove(const QString &name);

    bool showAtStart() const { return m_showAtStart; }
    void setShowAtStart(bool show) { m_showAtStart = show; }
    bool connectedOnce() const { return m_connectedOnce; }
    void setConnectedOnce(bool once) { m_connectedOnce = once; }
    // Notes in the file as it is now that a connection was made (the list stops opening by
    // itself at start); a copy loaded earlier is not written over. False when it could not be saved.
    static bool markConnectedOnce(const QString &programDir, QStringList *messages = nullptr,
                                  NetworkSecrets *secrets = nullptr);

    // What keeps a network from being stored: no name, a name with "]" or a line break, no
    // server, a host or channel with a blank or comma, a port outside 1..65535, a line break in
    // any field. Empty when it can be stored.
    static QString problemOf(const Network &network);
    // A server of servers.ini or tarvex2.ini as a network of one server, named by its host.
    static Network fromServerProfile(const ServerProfile &profile);
    // Well-known public networks on the TLS ports they publish.
    static QList<Network> presets();
    // The secret service's section of a network's passwords.
    static QString secretSection(const QString &networkName);

private:
    int indexOf(const QString &name) const;
    QList<Network> importedServers(const QString &programDir);
    QString storedSecret(const QString &networkName, const QString &key);

    NetworkSecrets *m_secrets;
    QList<Network> m_networks;
    bool m_showAtStart = false;
    bool m_connectedOnce = false;
    bool m_keepBadFile = false;          // the file read had problems: back it up before a save
    // The secrets the service holds for us (section, key): one no network has any more is deleted.
    QList<std::pair<QString, QString>> m_storedSecrets;
};
