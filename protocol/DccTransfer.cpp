#include "protocol/DccTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
constexpr qint64 ProgressInterval = 50; // ms between progress reports
constexpr qint64 BlockSize = 1024 * 1024;
constexpr qint64 SocketHighWater = 4 * 1024 * 1024;  // bytes waiting in the socket before we pause
constexpr qint64 SendAheadWindow = 16 * 1024 * 1024;  // unacknowledged bytes at most
constexpr qint64 LimitedReadBuffer = 64 * 1024;       // socket buffer of a receive under a limit
constexpr int MaxAlternativeNames = 1000;
const QString PartSuffix = QStringLiteral(".part");

QString baseName(const QString &path)
{
    QString folder, name;
    DccProtocol::splitPath(path, &folder, &name);
    return name;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

DccTransfer::DccTransfer(DccEngine *engine, const QString &nick, const QString &path, qint64 size, int packetSize,
                         QObject *window)
    : DccConnection(engine, nick, window), m_file(path), m_size(size), m_packetSize(packetSize > 0 ? packetSize : 1024),
      m_pendingReport(new QTimer(this)),
      m_throttle(new QTimer(this))
{
    m_throttle->setSingleShot(true);
    m_throttle->setTimerType(Qt::PreciseTimer);
    connect(m_throttle, &QTimer::timeout, this, [this] {
        if (!hasEnded())
            allowanceReady();
    });
    // A report held back by the interval is given when the interval is over, so that a burst
    // followed by a pause still shows every byte that arrived.
    m_pendingReport->setSingleShot(true);
    connect(m_pendingReport, &QTimer::timeout, this, [this] {
        if (!hasEnded())
            reportProgress(m_latest, true);
    });
}

bool DccTransfer::raiseStart(const QString &operation, const QString &path)
{
    m_peer = peerAddress();
    m_sinceReport.start();
    return raiseForWindow([=, this](QObject *window) {
        Q_EMIT m_engine->onDCCFileStart(m_nick, path, m_peer, m_size, m_packetSize, window, operation);
    });
}

bool DccTransfer::reportProgress(qint64 total, bool force)
{
    m_latest = total;
    const qint64 chunk = total - m_reported;
    if (chunk <= 0)
        return true;
    // The first step at once, then at most one report per interval, however fast the bytes move.
    const qint64 sinceLast = m_sinceReport.elapsed();
    if (!force && m_reported > 0 && sinceLast < ProgressInterval) {
        if (!m_pendingReport->isActive())
            m_pendingReport->start(int(ProgressInterval - sinceLast));
        return true;
    }
    m_pendingReport->stop();
    m_reported = total;
    m_sinceReport.restart();
    return raiseForWindow([=, this](QObject *window) { Q_EMIT m_engine->onUpdateProgress(chunk, window); });
}

bool DccTransfer::raiseOutcome(const QString &failure)
{
    if (!failure.isEmpty() && !reportProgress(m_latest, true))
        return false;
    return DccConnection::raiseOutcome(failure);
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

void DccTransfer::waitForAllowance(DccRateLimit &limit, qint64 wanted)
{
    if (!m_throttle->isActive())
        m_throttle->start(limit.msUntilAvailable(wanted));
}

char *DccTransfer::blockBuffer()
{
    if (m_block.isEmpty())
        m_block.resize(BlockSize);
    return m_block.data();
}

QString DccTransfer::shownName() const
{
    return baseName(m_file.fileName());
}

QString DccTransfer::partialNote(qint64 done) const
{
    return QStringLiteral("%1 of %2 bytes").arg(done).arg(m_size);
}

// ---- receiving ----

DccReceive::DccReceive(DccEngine *engine, const DccFileOffer &offer, const QString &path, int packetSize,
                       QObject *window)
    : DccTransfer(engine, offer.nick, path, offer.size, packetSize, window), m_offer(offer), m_finalPath(path)
{
    m_token = offer.token;
}

QString DccReceive::shownName() const
{
    return outcome() == Outcome::Completed ? baseName(m_file.fileName()) : baseName(m_finalPath);
}

void DccReceive::start(qint64 resumeFrom)
{
    if (m_size < 0) {
        end(QStringLiteral("Invalid file size %1 in the offer").arg(m_size));
        return;
    }
    QString failure;
    if (resumeFrom < 0) {
        if (!openFreePartFile(&failure)) {
            end(failure);
            return;
        }
        proceed();
        return;
    }
    if (!openForResume(resumeFrom, &failure)) {
        end(failure);
        return;
    }
    m_resuming = true;
    m_engine->sendLine(DccProtocol::resumeLine(QStringLiteral("RESUME"), m_nick, m_offer.fileName, m_offer.port,
                                               m_received, m_offer.token));
    awaitPeerWord(QStringLiteral("the sender did not accept the resume"));
}

bool DccReceive::openFreePartFile(QString *failure)
{
    QString folder, name;
    DccProtocol::splitPath(m_finalPath, &folder, &name);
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
        const QString candidate = dir.filePath((n == 0 ? name : DccProtocol::numberedName(name, n)) + PartSuffix);
        // NewOnly fails for a name that exists, however the name came to exist.
        m_file.setFileName(candidate);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_created = true;
            return true;
        }
        if (!QFileInfo::exists(candidate)) {
            *failure = QStringLiteral("Cannot create %1: %2").arg(candidate, m_file.errorString());
            return false;
        }
    }
    *failure = QStringLiteral("Cannot find a free name for %1 in %2").arg(name, folder);
    return false;
}

bool DccReceive::openForResume(qint64 position, QString *failure)
{
    const QFileInfo existing(m_finalPath);
    if (!existing.isFile() || existing.isSymLink()) {
        *failure = QStringLiteral("Cannot resume %1: no such file").arg(baseName(m_finalPath));
        return false;
    }
    if (existing.size() != position || position > m_size) {
        *failure = QStringLiteral("Cannot resume %1: it holds %2 bytes, not %3")
                       .arg(baseName(m_finalPath)).arg(existing.size()).arg(position);
        return false;
    }
    m_file.setFileName(m_finalPath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *failure = QStringLiteral("Cannot resume %1: %2").arg(baseName(m_finalPath), m_file.errorString());
        return false;
    }
    // A resumed ".part" still gets its final name when complete.
    if (m_finalPath.endsWith(PartSuffix))
        m_finalPath.chop(PartSuffix.size());
    m_received = m_startPosition = position;
    return true;
}

bool DccReceive::awaitsAccept(int port, const QString &token) const
{
    if (!m_resuming || phase() != Phase::AwaitingPeerWord)
        return false;
    return port == 0 ? !token.isEmpty() && token == m_offer.token : port == m_offer.port;
}

void DccReceive::resumeAccepted(qint64 position)
{
    if (position != m_received) {
        end(QStringLiteral("The sender would resume at %1 bytes, but %2 are on disk").arg(position).arg(m_received));
        return;
    }
    proceed();
}

void DccReceive::proceed()
{
    if (m_offer.port != 0) {
        connectTo(m_offer.address, m_offer.port);
        return;
    }
    // A passive offer: the sender connects to us.
    const int port = listen();
    if (port != 0)
        m_engine->sendLine(DccProtocol::sendOfferLine(m_nick, m_offer.fileName, m_engine->offerAddress(), port, m_size,
                                                      m_offer.token));
}

void DccReceive::started()
{
    if (!raiseStart(QStringLiteral("GET"), m_finalPath) || hasEnded())
        return;
    if (m_received > 0 && (!reportProgress(m_received, true) || hasEnded()))
        return;
    if (m_received == m_size) {
        finishFile();
        return;
    }
    // Under a limit the socket holds little, so that the sender is slowed by the network
    // instead of filling our memory.
    if (m_engine->receiveLimit().isLimited())
        m_socket->setReadBufferSize(LimitedReadBuffer);
    readable();
}

qint64 DccReceive::writeToDisk(const char *data, qint64 length, int *error)
{
    const int fd = m_file.handle();
    qint64 done = 0;
    while (done < length) {
        const ssize_t wrote = ::write(fd, data + done, size_t(length - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            *error = wrote < 0 ? errno : ENOSPC;
            break;
        }
        done += wrote;
    }
    return done;
}

void DccReceive::readable()
{
    take(true);
}

void DccReceive::take(bool limited)
{
    char *buffer = blockBuffer();
    const qint64 before = m_received;
    DccRateLimit &limit = m_engine->receiveLimit();
    while (m_socket && m_socket->isReadable() && m_received < m_size) {
        qint64 wanted = std::min<qint64>(BlockSize, m_size - m_received);
        if (limited && limit.isLimited()) {
            wanted = std::min(wanted, m_socket->bytesAvailable());
            if (wanted <= 0)
                break;
            const qint64 allowed = limit.take(wanted);
            if (allowed == 0) {
                waitForAllowance(limit, wanted);
                break;
            }
            wanted = allowed;
        }
        const qint64 got = m_socket->read(buffer, wanted);
        if (got <= 0)
            break;
        int error = 0;
        m_received += writeToDisk(buffer, got, &error);
        if (error != 0) {
            end(QStringLiteral("Cannot write to the disk: %1 (%2 written)%3")
                    .arg(systemError(error), partialNote(m_received), keptNote()));
            return;
        }
    }
    if (m_received == before)
        return;
    // Bytes beyond the offered size are not part of the file: they are left unread.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(DccProtocol::encodeAck(m_received));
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
        end(QStringLiteral("Cannot write to the disk: %1; the file is incomplete").arg(m_file.errorString()));
        return;
    }
    if (!m_file.exists()) {
        end(QStringLiteral("The file %1 vanished while it was being received").arg(baseName(m_file.fileName())));
        return;
    }
    QString failure;
    if (!giveFinalName(&failure)) {
        end(failure);
        return;
    }
    complete();
}

bool DccReceive::giveFinalName(QString *failure)
{
    if (m_file.fileName() == m_finalPath)
        return true;   // resumed into a file that had its final name already
    QString folder, name;
    DccProtocol::splitPath(m_finalPath, &folder, &name);
    const QDir dir(folder);
    for (int n = 0; n <= MaxAlternativeNames; ++n) {
        // A rename never replaces a file that exists.
        if (m_file.rename(dir.filePath(n == 0 ? name : DccProtocol::numberedName(name, n))))
            return true;
    }
    *failure = QStringLiteral("Received completely, but no free name for %1 in %2; it stays %3")
                   .arg(name, folder, baseName(m_file.fileName()));
    return false;
}

void DccReceive::peerClosed()
{
    // What the socket holds already arrived: it is taken whatever the limit.
    take(false);
    if (hasEnded())
        return;
    end(QStringLiteral("Peer closed early at %1%2").arg(partialNote(m_received), keptNote()));
}

QString DccReceive::keptNote() const
{
    return m_received > 0 ? QStringLiteral("; the partial file %1 is kept").arg(baseName(m_file.fileName())) : QString();
}

void DccReceive::ending(bool completed, bool cancelled)
{
    m_file.close();
    // A failed receive that never got a byte leaves nothing: no partial file worth keeping,
    // and for an offered empty file no empty file that would look received.
    if (m_created && !completed && m_received == 0)
        m_file.remove();
    if (cancelled) {
        const QString note = QStringLiteral("Cancelled receiving %1 from %2 at %3%4")
                                 .arg(baseName(m_finalPath), m_nick, partialNote(m_received), keptNote());
        raise([engine = m_engine, note] { Q_EMIT engine->onDCCNote(note); });
    }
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
    const QString name = baseName(m_file.fileName());
    if (m_engine->passive()) {
        m_token = m_engine->newToken();
        m_engine->sendLine(DccProtocol::sendOfferLine(m_nick, name, m_engine->offerAddress(), 0, m_size, m_token));
        awaitPeerWord(QStringLiteral("the peer did not answer the passive offer"));
        return;
    }
    const int port = listen();
    if (port == 0)
        return;
    m_engine->sendLine(DccProtocol::sendOfferLine(m_nick, name, m_engine->offerAddress(), port, m_size));
}

bool DccSend::offersOn(int port, const QString &token) const
{
    if (port == 0)
        return phase() == Phase::AwaitingPeerWord && !token.isEmpty() && token == m_token;
    return phase() == Phase::Listening && port == listenPort();
}

bool DccSend::resume(qint64 position)
{
    if (position < 0 || position > m_size || !m_file.seek(position))
        return false;
    m_sent = m_acked = m_startPosition = position;
    m_engine->sendLine(DccProtocol::resumeLine(QStringLiteral("ACCEPT"), m_nick, baseName(m_file.fileName()),
                                               m_token.isEmpty() ? listenPort() : 0, position, m_token));
    return true;
}

void DccSend::started()
{
    if (!raiseStart(QStringLiteral("SEND"), m_file.fileName()) || hasEnded())
        return;
    if (m_acked > 0 && (!reportProgress(m_acked, true) || hasEnded()))
        return;
    if (m_acked == m_size) {
        complete();   // nothing to send: an empty file, or a resume at its end
        return;
    }
    pump();
}

void DccSend::pump()
{
    char *buffer = blockBuffer();
    DccRateLimit &limit = m_engine->sendLimit();
    while (m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_sent < m_size
           && m_socket->bytesToWrite() < SocketHighWater
           && m_sent - m_acked < SendAheadWindow) {
        const qint64 wanted = std::min<qint64>(BlockSize, m_size - m_sent);
        const qint64 allowed = limit.take(wanted);
        if (allowed == 0) {
            waitForAllowance(limit, wanted);
            return;
        }
        const qint64 got = m_file.read(buffer, allowed);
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
        // The peer counts modulo 2^32; a count beyond what was sent, or going backwards, is
        // not believed.
        if (const std::optional<quint32> ack = m_acks.feed(buffer, got)) {
            if (const std::optional<qint64> full = DccProtocol::unwrapAck(*ack, m_acked, m_sent))
                m_acked = *full;
        }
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
