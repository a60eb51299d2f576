#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// One running client per user and program folder: a second start with irc:// addresses hands
// them over a local socket to the client already running and ends. The socket's name is made
// from the program folder, so clients with different TARVEX_HOME folders do not meet; it lives in
// the user's runtime folder (or, without one, carries the user id in the temporary folder) and
// only its owner may connect.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    explicit InstanceChannel(const QString &programDirectory, QObject *parent = nullptr);

    // The local socket's name for that program folder.
    static QString socketName(const QString &programDirectory);

    // True when a running client took the addresses.
    bool handOver(const QStringList &addresses) const;

    // Starts taking addresses from later starts; each one is given to `receive`. A socket left
    // behind by a client that crashed is replaced. False when the socket cannot be made.
    bool listen(std::function<void(const QString &)> receive);
    QString errorString() const { return m_server.errorString(); }

private:
    void accept();

    QString m_name;
    QLocalServer m_server;
    std::function<void(const QString &)> m_receive;
};

// The irc:// and ircs:// addresses among command-line arguments.
QStringList IrcAddressArguments(const QStringList &arguments);
