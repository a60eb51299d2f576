#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include <functional>

class ClientManager;
class DccTransfer;
class RoutedObject;

// Every file transfer since the client started, sent or received, as the File Transfers window
// lists them: direction, peer, file, size, progress, speed, time left and state, one row each.
// It follows the DCC component's transfer objects (given to track() as they are announced),
// reads their phase when it changes and their bytes once a second, and keeps a row after its
// transfer has gone. Rows are known by the handle of the transfer's window.
class TransferList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DirectionColumn, PeerColumn, FileColumn, SizeColumn, ProgressColumn, SpeedColumn,
                  TimeLeftColumn, StateColumn, ColumnCount };
    enum class State { Waiting, Connecting, Moving, Completed, Failed, Cancelled };
    // The progress column's percentage (0..100) for a bar.
    static constexpr int PercentRole = Qt::UserRole + 1;
    // Without new bytes for this long, a moving transfer shows "stalled" instead of a speed.
    static constexpr qint64 StalledAfterMs = 3000;

    struct Transfer
    {
        quint32 handle = 0;
        bool sending = false;
        QString nick;
        QString name;            // the file's name, as shown
        QString path;            // the file on disk
        qint64 size = 0;
        qint64 done = 0;         // bytes of the file there so far, from its start
        qint64 startPosition = 0;   // a resume's position
        State state = State::Connecting;
        QString failure;
        qint64 deadlineAt = -1;  // while waiting: when the offer times out (the list's clock)
        qint64 movingSince = -1, lastChangeAt = -1, endedAt = -1;
        double bytesPerSecond = 0;
        QList<QPair<qint64, qint64>> samples;   // (time, done) over the last few seconds
        QPointer<DccTransfer> connection;

        bool hasEnded() const { return state >= State::Completed; }
        // Seconds until a waiting offer times out, or until a moving one is done; -1: unknown.
        qint64 secondsLeft(qint64 now) const;
        // Average speed of the bytes moved in this transfer (a resume's part not counted).
        double averageBytesPerSecond() const;
    };

    explicit TransferList(QObject *parent = nullptr);

    // Follows a newly announced DCC connection when it is a file transfer; once per object.
    void track(RoutedObject *connection);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const Transfer *at(int row) const;
    int rowOf(quint32 handle) const;   // -1 when not listed
    QString stateText(int row) const;

    // What the actions do for a row. Cancel: a transfer still under way. Resume: a send that
    // ended before its end, offered again (the peer's client continues its partial file).
    // Open, Open folder: the file on disk of a completed transfer, and the folder it is in.
    bool canCancel(int row) const;
    bool canResume(int row) const;
    bool canOpen(int row) const;
    void cancel(int row);
    void resume(int row);
    QString fileToOpen(int row) const;
    QString folderToOpen(int row) const;
    // Removes the rows of ended transfers.
    void clearFinished();

    // How the client cancels a transfer (its window shows it) and offers a file again; without
    // them the list closes the connection itself and cannot resume.
    void setCanceller(std::function<void(quint32 handle)> cancel) { m_cancel = std::move(cancel); }
    void setResender(std::function<void(const QString &nick, const QString &path)> send) { m_resend = std::move(send); }

    // Samples the bytes and speeds now (the list does it once a second by itself).
    void tick();
    void setClockForTests(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }

private:
    void follow(int row);
    void sample(Transfer &transfer, qint64 now);
    void rowChanged(int row);

    QList<Transfer> m_rows;
    QTimer m_tick;
    std::function<qint64()> m_now;
    std::function<void(quint32)> m_cancel;
    std::function<void(const QString &, const QString &)> m_resend;
};

// The client's list of transfers, made when first asked for (the client asks as its first
// transfer is announced); its cancel and resume go through the client.
TransferList *TransfersOf(ClientManager &client);
