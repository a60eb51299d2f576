#include "protocol/DccTransfer.h"

#include "protocol/DccEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>

namespace {
constexpr qint64 ProgressInterval = 50; // ms between progress reports
constexpr qint64 BlockSize = 1024 * 1024;
constexpr qint64 SocketHighWater = 4 * 1024 * 1024;  // bytes waiting in the socket before we pause
constexpr qint64 SendAheadWindow = 16 * 1024 * 1024;  // unacknowledged bytes at most
constexpr int MaxAlternativeNames = 1000;

QString baseName(const QString &path)
{
    QString folder, name;
    DccProtocol::splitPath(path, &folder, &name);
    return name;
}
} // namespace

DccTransfer::DccTransfer(DccEngine *engine, const QString &nick, const QString &path, qint64 size, int packetSize,
                         QObject *window)
    : DccConnection(engine, nick, window), m_file(path), m_size(size), m_packetSize(packetSize > 0 ? packetSize : 1024)
{
}

bool DccTransfer::raiseStart(const QString &operation)
{
    m_peer = peerAddress();
    m_sinceReport.start();
    const QString path = m_file.fileName();
    return raiseForWindow([=, this](QObject *window) {
        Q_EMIT m_engine->onDCCFileStart(m_nick, path, m_peer, m_size, m_packetSize, window, operation);
    });
}

bool DccTransfer::reportProgress(qint64 total, bool force)
{
    const qint64 chunk = total - m_reported;
    if (chunk <= 0)
        return true;
    // The first step at once, then at most one report per interval, however fast the bytes move.
    if (!force && m_reported > 0 && m_sinceReport.elapsed() < ProgressInterval)
        return true;
    m_reported = total;
    m_sinceReport.restart();
    return raiseForWindow([=, this](QObject *window) { Q_EMIT m_engine->onUpdateProgress(chunk, window); });
}

void DccTransfer::complete()
{
    // A handler of the last progress report may have closed the window already.
    if (!reportProgress(m_size, true) || hasEnded())
        return;
    const QString path = m_file.fileName();
    if (!raiseForWindow([=, this](QObject *window) {
            Q_EMIT m_engine->onDCCFileDone(m_nick, path, m_peer, m_size, window);
        }))
        return;
    end(QString());
}

char *DccTransfer::blockBuffer()
{
    if (m_block.isEmpty())
        m_block.resize(BlockSize);
    return m_block.data();
}

QString DccTransfer::partialNote(qint64 done) const
{
    return QStringLiteral("%1 of %2 bytes").arg(done).arg(m_size);
}

// ---- receiving ----

DccReceive::DccReceive(DccEngine *engine, const QString &nick, const QString &path, qint64 size, int packetSize,
                       QObject *window)
    : DccTransfer(engine, nick, path, size, packetSize, window)
{
}

void DccReceive::start(const QString &address, int port)
{
    if (m_size < 0) {
        end(QStringLiteral("Invalid file size %1 in the offer").arg(m_size));
        return;
    }
    QString failure;
    if (!openFreeFile(m_file.fileName(), &failure)) {
        end(failure);
        return;
    }
    connectTo(address, port);
}

bool DccReceive::openFreeFile(const QString &path, QString *failure)
{
    QString folder, name;
    DccProtocol::splitPath(path, &folder, &name);
    const QString refusal = DccProtocol::refusalOfFileName(name);
    if (!refusal.isEmpty()) {
        *failure = QStringLiteral("Refused to save the file: %1").arg(refusal);
        return false;
    }
    if (folder.isEmpty()) {
        *failure = QStringLiteral("Refused to save the file: no folder given for %1").arg(name);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *failure = QStringLiteral("Cannot create the folder %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    for (int n = 0; n <= MaxAlternativeNames; ++n) {
        const QString candidate = dir.filePath(n == 0 ? name : DccProtocol::numberedName(name, n));
        // NewOnly fails for a name that exists, however the name came to exist.
        m_file.setFileName(candidate);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (!QFileInfo::exists(candidate)) {
            *failure = QStringLiteral("Cannot create %1: %2").arg(candidate, m_file.errorString());
            return false;
        }
    }
    *failure = QStringLiteral("Cannot find a free name for %1 in %2").arg(name, folder);
    return false;
}

void DccReceive::started()
{
    if (!raiseStart(QStringLiteral("GET")) || hasEnded())
        return;
    if (m_size == 0) {
        finishFile();
        return;
    }
    readable();
}

void DccReceive::readable()
{
    char *buffer = blockBuffer();
    const qint64 before = m_received;
    while (m_socket && m_socket->isReadable() && m_received < m_size) {
        const qint64 wanted = std::min<qint64>(BlockSize, m_size - m_received);
        const qint64 got = m_socket->read(buffer, wanted);
        if (got <= 0)
            break;
        if (m_file.write(buffer, got) != got) {
            end(QStringLiteral("Disk full or not writable (%1) at %2%3")
                    .arg(m_file.errorString(), partialNote(m_received), keptNote()));
            return;
        }
        m_received += got;
    }
    if (m_received == before)
        return;
    // Bytes beyond the offered size are not part of the file: they are left unread.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(DccProtocol::encodeAck(m_received, m_size));
    if (m_received == m_size) {
        finishFile();
        return;
    }
    reportProgress(m_received, false);
}

void DccReceive::finishFile()
{
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError) {
        end(QStringLiteral("Disk full or not writable (%1); the file is incomplete").arg(m_file.errorString()));
        return;
    }
    if (!m_file.exists()) {
        end(QStringLiteral("The file %1 vanished while it was being received").arg(baseName(m_file.fileName())));
        return;
    }
    complete();
}

void DccReceive::peerClosed()
{
    readable();
    if (hasEnded())
        return;
    end(QStringLiteral("Peer closed early at %1%2").arg(partialNote(m_received), keptNote()));
}

QString DccReceive::keptNote() const
{
    return m_received > 0 ? QStringLiteral("; the partial file %1 is kept").arg(baseName(m_file.fileName())) : QString();
}

void DccReceive::ending(bool completed)
{
    const bool created = m_file.isOpen();
    m_file.close();
    // A failed receive that never got a byte leaves nothing: no partial file worth keeping,
    // and for an offered empty file no empty file that would look received.
    if (created && !completed && m_received == 0)
        m_file.remove();
}

// ---- sending ----

DccSend::DccSend(DccEngine *engine, const QString &nick, const QString &path, int packetSize, QObject *window)
    : DccTransfer(engine, nick, path, 0, packetSize, window)
{
}

void DccSend::start()
{
    if (!DccProtocol::isUsableNick(m_nick)) {
        end(QStringLiteral("Cannot offer a file to \"%1\": not a nick").arg(m_nick));
        return;
    }
    const QFileInfo source(m_file.fileName());
    if (!source.isFile()) {
        end(QStringLiteral("Cannot read %1: %2")
                .arg(m_file.fileName(), source.exists() ? QStringLiteral("not a file") : QStringLiteral("no such file")));
        return;
    }
    if (!m_file.open(QIODevice::ReadOnly)) {
        end(QStringLiteral("Cannot read %1: %2").arg(m_file.fileName(), m_file.errorString()));
        return;
    }
    // The offer states the file's real size, whatever size the caller thought it had.
    m_size = m_file.size();
    m_acks = DccProtocol::AckDecoder(m_size);
    const int port = listen();
    if (port == 0)
        return;
    m_engine->sendLine(DccProtocol::sendOfferLine(m_nick, baseName(m_file.fileName()), m_engine->localAddress(), port,
                                                  m_size));
}

void DccSend::started()
{
    if (!raiseStart(QStringLiteral("SEND")) || hasEnded())
        return;
    pump();
}

void DccSend::pump()
{
    char *buffer = blockBuffer();
    while (m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_sent < m_size
           && m_socket->bytesToWrite() < SocketHighWater
           && m_sent - m_acked < SendAheadWindow) {
        const qint64 wanted = std::min<qint64>(BlockSize, m_size - m_sent);
        const qint64 got = m_file.read(buffer, wanted);
        if (got <= 0) {
            end(QStringLiteral("The file vanished or shrank while sending (%1)").arg(partialNote(m_sent)));
            return;
        }
        m_socket->write(buffer, got);
        m_sent += got;
    }
}

void DccSend::written(qint64)
{
    pump();
}

void DccSend::readable()
{
    char buffer[4096];
    qint64 got;
    while (m_socket && m_socket->isReadable() && (got = m_socket->read(buffer, sizeof buffer)) > 0) {
        // A count beyond what was sent, or going backwards, is not believed.
        const std::optional<qint64> ack = m_acks.feed(buffer, got);
        if (ack && *ack > m_acked && *ack <= m_sent)
            m_acked = *ack;
    }
    if (m_acked == m_size) {
        complete();
        return;
    }
    if (!reportProgress(m_acked, false) || hasEnded())
        return;
    pump();
}

void DccSend::peerClosed()
{
    readable();
    if (hasEnded())
        return;
    // Only an acknowledgement tells what the peer received: bytes that have merely left may
    // still be lost with the connection (readable() has completed a fully acknowledged one).
    end(QStringLiteral("Peer closed early at %1").arg(partialNote(m_acked)));
}
