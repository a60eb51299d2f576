/*
 * Passes addresses from one process to another of the same user over a local socket whose name
 * both sides derive from the program folder. The sender connects, writes one UTF-8 line per
 * address and disconnects; the receiver keeps the server open, reads whole lines from each peer
 * and gives every non-empty one to the stored callback. handOver has to be tried before listen,
 * because listen takes a name it cannot bind for a leftover and removes it.
 */
#include "core/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

namespace {
constexpr int WaitMs = 2000;
constexpr qsizetype MaxAddressLength = 4096;   // a peer cannot make us buffer without bound
} // namespace

InstanceChannel::InstanceChannel(const QString &programDirectory, QObject *parent)
    : QObject(parent), m_name(socketName(programDirectory))
{
}

QString InstanceChannel::socketName(const QString &programDirectory)
{
    // absolutePath does not resolve symbolic links, so one folder reached by two different paths
    // gives two names.
    const QByteArray folder = QDir(programDirectory).absolutePath().toUtf8();
    const QString id = QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("tarvex2-%1.socket").arg(id));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tarvex2-%1-%2.socket").arg(getuid()).arg(id));
}

bool InstanceChannel::handOver(const QStringList &addresses) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(WaitMs))
        return false;
    for (const QString &address : addresses)
        socket.write(address.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(WaitMs))
        return false;
    socket.disconnectFromServer();
    // The disconnect may already be complete here; the wait is for bytes still on their way out.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(WaitMs);
    return true;
}

bool InstanceChannel::listen(std::function<void(const QString &)> receive)
{
    m_receive = std::move(receive);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // The unique connection keeps a second listen from running accept twice for each new peer.
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept, Qt::UniqueConnection);
    if (m_server.listen(m_name))
        return true;
    // Nobody answered handOver, so a socket of that name is a leftover.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

void InstanceChannel::accept()
{
    while (QLocalSocket *peer = m_server.nextPendingConnection()) {
        QPointer<QLocalSocket> guarded(peer);
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, guarded] {
            if (!guarded)
                return;
            while (guarded->canReadLine()) {
                const QString address = QString::fromUtf8(guarded->readLine()).trimmed();
                if (!address.isEmpty() && m_receive)
                    m_receive(address);
                // The callback may let the peer disconnect and be deleted, so the guard is tested
                // again before the loop touches it.
                if (!guarded)
                    return;
            }
            // What remains after the loop is one unfinished line, so the limit applies to that
            // alone.
            if (guarded->bytesAvailable() > MaxAddressLength)
                guarded->abort();
        });
    }
}

QStringList IrcAddressArguments(const QStringList &arguments)
{
    QStringList addresses;
    for (const QString &argument : arguments.mid(1)) {
        if (argument.startsWith(QLatin1String("irc://"), Qt::CaseInsensitive)
            || argument.startsWith(QLatin1String("ircs://"), Qt::CaseInsensitive))
            addresses.append(argument);
    }
    return addresses;
}
