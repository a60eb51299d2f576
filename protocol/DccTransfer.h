#pragma once

#include "protocol/DccConnection.h"
#include "protocol/DccEngine.h"
#include "protocol/DccProtocol.h"

#include <QElapsedTimer>
#include <QFile>

class QTimer;

// A file transfer: its file, its size and progress reports coalesced to one per 50 ms at most,
// so that a fast transfer is not slowed by its progress bar.
class DccTransfer : public DccConnection
{
    Q_OBJECT
public:
    DccTransfer(DccEngine *engine, const QString &nick, const QString &path, qint64 size, int packetSize,
                QObject *window);

    // What a list of transfers shows; changed() tells when the phase moves on.
    virtual bool isSend() const = 0;
    // The file on disk: the source of a send; what a receive writes (its ".part" until complete).
    QString filePath() const { return m_file.fileName(); }
    // The file's name as the user knows it, without folders.
    virtual QString shownName() const;
    qint64 size() const { return m_size; }
    // Bytes of the file the peer has (a send: acknowledged) or we have (a receive) so far,
    // counted from the file's start.
    virtual qint64 transferred() const = 0;
    // Where this transfer began in the file: a resume's position, else 0.
    qint64 startPosition() const { return m_startPosition; }

protected:
    bool resetsOnCancel() const override { return true; }
    // A failure is told after the bytes that moved before it: a report held back by the
    // interval would otherwise never come.
    bool raiseOutcome(const QString &failure) override;
    // Announces the start: the peer's address, the file (by the name it is meant to have) and
    // its size, szOp for the caption.
    bool raiseStart(const QString &operation, const QString &path);
    // Reports the bytes moved since the last report when a step is due (or when forced).
    bool reportProgress(qint64 total, bool force);
    // Reports the remaining progress and the completion, then ends the connection.
    void complete();
    QString partialNote(qint64 done) const;
    // The one buffer that file blocks pass through.
    char *blockBuffer();
    // The limit allows nothing now: allowanceReady() runs when it allows `wanted` bytes.
    void waitForAllowance(DccRateLimit &limit, qint64 wanted);
    virtual void allowanceReady() = 0;

    QFile m_file;
    qint64 m_size;
    int m_packetSize;
    QString m_peer;
    qint64 m_startPosition = 0;

private:
    QByteArray m_block;
    qint64 m_reported = 0;
    qint64 m_latest = 0;        // the total of the last call, reported or held back
    QElapsedTimer m_sinceReport;
    QTimer *m_pendingReport;    // gives a held-back report at the end of its interval
    QTimer *m_throttle;         // waits for the bandwidth limit's allowance
};

// Receives an offered file: connects to the sender (or, for a passive offer, listens and
// answers), writes what arrives to "name.part" as it comes and acknowledges the total received
// after each block. Complete, the file gets a free final name beside it. A resume appends to a
// file already there after the sender accepted it.
class DccReceive : public DccTransfer
{
    Q_OBJECT
public:
    DccReceive(DccEngine *engine, const DccFileOffer &offer, const QString &path, int packetSize, QObject *window);
    // resumeFrom: see DccEngine::receiveFile.
    void start(qint64 resumeFrom);
    bool awaitsAccept(int port, const QString &token) const;
    void resumeAccepted(qint64 position);
    bool isSend() const override { return false; }
    QString shownName() const override;
    qint64 transferred() const override { return m_received; }

protected:
    void started() override;
    void readable() override;
    void peerClosed() override;
    void ending(bool completed, bool cancelled) override;
    void allowanceReady() override { readable(); }

private:
    // Reads what has arrived, within the receive limit unless `limited` is false.
    void take(bool limited);
    bool openFreePartFile(QString *failure);
    bool openForResume(qint64 position, QString *failure);
    // Connects to the sender, or listens for it when the offer was passive.
    void proceed();
    // Writes all bytes, or as many as the disk takes; the system's error number in *error.
    qint64 writeToDisk(const char *data, qint64 length, int *error);
    // "; the partial file NAME is kept" once some bytes are on disk.
    QString keptNote() const;
    void finishFile();
    // Renames the finished "name.part" to the first free one of name, "name (1)" ...
    bool giveFinalName(QString *failure);

    DccFileOffer m_offer;
    QString m_finalPath;   // folder + offered name: the name the file should end up with
    qint64 m_received = 0;
    bool m_created = false;   // we created the file (a resume appends to one that was there)
    bool m_resuming = false;
};

// Offers a file (or, Passive, asks the peer to listen) and sends it to the peer, ahead of the
// acknowledgements within a window. It is complete when the peer has acknowledged every byte,
// whether the peer closes after that or leaves the closing to us. A resume asked before the
// peer connects starts the sending at its position.
class DccSend : public DccTransfer
{
    Q_OBJECT
public:
    DccSend(DccEngine *engine, const QString &nick, const QString &path, int packetSize, QObject *window);
    void start();
    // Whether this offer is the one on `port` (passive: port 0 and our token), not yet connected.
    bool offersOn(int port, const QString &token) const;
    // Answers a resume with ACCEPT; false for a position beyond the file.
    bool resume(qint64 position);
    bool isSend() const override { return true; }
    qint64 transferred() const override { return m_acked; }

protected:
    void started() override;
    void readable() override;
    void peerClosed() override;
    void written(qint64 bytes) override;
    void allowanceReady() override { pump(); }

private:
    void pump();

    DccProtocol::AckDecoder m_acks;
    qint64 m_sent = 0;  // file position handed to the socket
    qint64 m_acked = 0;
};
