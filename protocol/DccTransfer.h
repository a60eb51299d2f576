#pragma once

#include "protocol/DccConnection.h"
#include "protocol/DccProtocol.h"

#include <QElapsedTimer>
#include <QFile>

// A file transfer: its file, its size and progress reports coalesced to one per 50 ms at most,
// so that a fast transfer is not slowed by its progress bar.
class DccTransfer : public DccConnection
{
    Q_OBJECT
public:
    DccTransfer(DccEngine *engine, const QString &nick, const QString &path, qint64 size, int packetSize,
                QObject *window);

protected:
    // Announces the start: the peer's address, the file and its size, szOp for the caption.
    bool raiseStart(const QString &operation);
    // Reports the bytes moved since the last report when a step is due (or when forced).
    bool reportProgress(qint64 total, bool force);
    // Reports the remaining progress and the completion, then ends the connection.
    void complete();
    QString partialNote(qint64 done) const;
    // The one buffer that file blocks pass through.
    char *blockBuffer();

    QFile m_file;
    qint64 m_size;
    int m_packetSize;
    QString m_peer;

private:
    QByteArray m_block;
    qint64 m_reported = 0;
    QElapsedTimer m_sinceReport;
};

// Receives an offered file: connects to the sender, writes what arrives to disk as it comes
// and acknowledges the total received after each block.
class DccReceive : public DccTransfer
{
    Q_OBJECT
public:
    DccReceive(DccEngine *engine, const QString &nick, const QString &path, qint64 size, int packetSize,
               QObject *window);
    // Opens a new file under the path (never an existing one) and connects to the sender.
    void start(const QString &address, int port);

protected:
    void started() override;
    void readable() override;
    void peerClosed() override;
    void ending(bool completed) override;

private:
    bool openFreeFile(const QString &path, QString *failure);
    // "; the partial file NAME is kept" once some bytes are on disk.
    QString keptNote() const;
    void finishFile();

    qint64 m_received = 0;
};

// Offers a file and sends it to the peer that connects, ahead of the acknowledgements
// within a window. It is complete when the peer has acknowledged every byte, whether the
// peer closes after that or leaves the closing to us.
class DccSend : public DccTransfer
{
    Q_OBJECT
public:
    DccSend(DccEngine *engine, const QString &nick, const QString &path, int packetSize, QObject *window);
    void start();

protected:
    void started() override;
    void readable() override;
    void peerClosed() override;
    void written(qint64 bytes) override;

private:
    void pump();

    DccProtocol::AckDecoder m_acks{0};
    qint64 m_sent = 0;  // handed to the socket
    qint64 m_acked = 0;
};
