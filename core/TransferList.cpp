#include "core/TransferList.h"

#include "core/TransferText.h"
#include "protocol/DccTransfer.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {
constexpr int TickMs = 1000;
constexpr qint64 SpeedWindowMs = 5000;   // the speed is measured over the last few seconds

TransferList::State StateOf(const DccTransfer &connection)
{
    using Phase = DccConnection::Phase;
    using Outcome = DccConnection::Outcome;
    switch (connection.phase()) {
    case Phase::Listening:
    case Phase::AwaitingPeerWord:
        return TransferList::State::Waiting;
    case Phase::Connected:
        return TransferList::State::Moving;
    case Phase::Ended:
        return connection.outcome() == Outcome::Completed ? TransferList::State::Completed
               : connection.outcome() == Outcome::Cancelled ? TransferList::State::Cancelled
                                                             : TransferList::State::Failed;
    case Phase::Idle:
    case Phase::Connecting:
        break;
    }
    return TransferList::State::Connecting;
}
} // namespace

qint64 TransferList::Transfer::secondsLeft(qint64 now) const
{
    if (state == State::Waiting)
        return deadlineAt < 0 ? -1 : std::max<qint64>((deadlineAt - now + 999) / 1000, 0);
    if (state != State::Moving || bytesPerSecond <= 0)
        return -1;
    return qint64((size - done) / bytesPerSecond);
}

double TransferList::Transfer::averageBytesPerSecond() const
{
    const qint64 until = endedAt >= 0 ? endedAt : lastChangeAt;
    if (movingSince < 0 || until <= movingSince)
        return 0;
    return (done - startPosition) * 1000.0 / double(until - movingSince);
}

TransferList::TransferList(QObject *parent) : QAbstractTableModel(parent)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_now = [clock] { return clock->elapsed(); };
    m_tick.setInterval(TickMs);
    connect(&m_tick, &QTimer::timeout, this, &TransferList::tick);
}

void TransferList::track(RoutedObject *object)
{
    auto *connection = qobject_cast<DccTransfer *>(object);
    if (!connection)
        return;
    for (const Transfer &row : std::as_const(m_rows)) {
        if (row.connection == connection)
            return;
    }
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    Transfer transfer;
    transfer.handle = connection->handle();
    transfer.connection = connection;
    m_rows.append(transfer);
    endInsertRows();
    follow(int(m_rows.size()) - 1);
    connect(connection, &DccConnection::changed, this, [this, connection] {
        for (int row = 0; row < m_rows.size(); ++row) {
            if (m_rows[row].connection == connection)
                follow(row);
        }
    });
    if (!m_tick.isActive())
        m_tick.start();
}

void TransferList::follow(int row)
{
    Transfer &transfer = m_rows[row];
    const DccTransfer *connection = transfer.connection.data();
    if (!connection || transfer.hasEnded())
        return;
    const qint64 now = m_now();
    const State before = transfer.state;
    transfer.sending = connection->isSend();
    transfer.nick = connection->nick();
    transfer.name = connection->shownName();
    transfer.path = connection->filePath();
    transfer.size = connection->size();
    transfer.startPosition = connection->startPosition();
    transfer.state = StateOf(*connection);
    transfer.failure = connection->failure();
    transfer.deadlineAt = transfer.state == State::Waiting && connection->deadlineLeftMs() >= 0
                              ? now + connection->deadlineLeftMs() : -1;
    if (transfer.state == State::Moving && before != State::Moving) {
        transfer.movingSince = transfer.lastChangeAt = now;
        transfer.done = connection->transferred();
        transfer.samples = {{now, transfer.done}};
    }
    if (transfer.hasEnded()) {
        sample(transfer, now);
        transfer.endedAt = now;
        transfer.bytesPerSecond = 0;
    }
    rowChanged(row);
}

void TransferList::sample(Transfer &transfer, qint64 now)
{
    if (!transfer.connection)
        return;
    const qint64 done = transfer.connection->transferred();
    if (done != transfer.done)
        transfer.lastChangeAt = now;
    transfer.done = done;
    if (transfer.state != State::Moving)
        return;
    transfer.samples.append({now, done});
    while (transfer.samples.size() > 2 && now - transfer.samples[1].first >= SpeedWindowMs)
        transfer.samples.removeFirst();
    const auto &[firstAt, firstDone] = transfer.samples.constFirst();
    transfer.bytesPerSecond = now - transfer.lastChangeAt >= StalledAfterMs || now <= firstAt
                                  ? 0 : (done - firstDone) * 1000.0 / double(now - firstAt);
}

void TransferList::tick()
{
    const qint64 now = m_now();
    bool anyLive = false;
    for (int row = 0; row < m_rows.size(); ++row) {
        Transfer &transfer = m_rows[row];
        if (transfer.hasEnded())
            continue;
        anyLive = true;
        sample(transfer, now);
        rowChanged(row);
    }
    if (!anyLive)
        m_tick.stop();
}

void TransferList::rowChanged(int row)
{
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int TransferList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TransferList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const TransferList::Transfer *TransferList::at(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

int TransferList::rowOf(quint32 handle) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].handle == handle)
            return row;
    }
    return -1;
}

QString TransferList::stateText(int row) const
{
    const Transfer *transfer = at(row);
    if (!transfer)
        return QString();
    switch (transfer->state) {
    case State::Waiting:
        return QStringLiteral("Waiting for %1 to accept").arg(transfer->nick);
    case State::Connecting:
        return QStringLiteral("Connecting");
    case State::Moving:
        if (m_now() - transfer->lastChangeAt >= StalledAfterMs)
            return QStringLiteral("Stalled");
        return transfer->sending ? QStringLiteral("Sending") : QStringLiteral("Receiving");
    case State::Completed:
        return QStringLiteral("Completed, average %1/s").arg(AmountText(qint64(transfer->averageBytesPerSecond())));
    case State::Failed:
        return QStringLiteral("Failed: %1").arg(transfer->failure);
    case State::Cancelled:
        return QStringLiteral("Cancelled");
    }
    return QString();
}

QVariant TransferList::data(const QModelIndex &index, int role) const
{
    const Transfer *transfer = at(index.row());
    if (!transfer || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    const int percent = transfer->size > 0 ? int(transfer->done * 100 / transfer->size)
                                           : (transfer->state == State::Completed ? 100 : 0);
    if (role == PercentRole)
        return percent;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (Column(index.column())) {
    case DirectionColumn:
        return transfer->sending ? QStringLiteral("Send") : QStringLiteral("Receive");
    case PeerColumn:
        return transfer->nick;
    case FileColumn:
        return role == Qt::ToolTipRole ? transfer->path : transfer->name;
    case SizeColumn:
        return AmountText(transfer->size);
    case ProgressColumn:
        return QStringLiteral("%1%").arg(percent);
    case SpeedColumn:
        return transfer->state == State::Moving && transfer->bytesPerSecond > 0
                   ? QStringLiteral("%1/s").arg(AmountText(qint64(transfer->bytesPerSecond))) : QString();
    case TimeLeftColumn: {
        // Of a move, until it is done; of a send waiting for its peer, until the offer lapses.
        const qint64 left = transfer->secondsLeft(m_now());
        return left < 0 ? QString() : DurationText(left);
    }
    case StateColumn:
        return stateText(index.row());
    case ColumnCount:
        break;
    }
    return {};
}

QVariant TransferList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[ColumnCount] = {"Direction", "Peer", "File", "Size", "Progress",
                                                    "Speed", "Time left", "State"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

bool TransferList::canCancel(int row) const
{
    const Transfer *transfer = at(row);
    return transfer && !transfer->hasEnded() && transfer->connection;
}

bool TransferList::canResume(int row) const
{
    const Transfer *transfer = at(row);
    return transfer && transfer->sending && m_resend
           && (transfer->state == State::Failed || transfer->state == State::Cancelled)
           && QFileInfo(transfer->path).isFile();
}

bool TransferList::canOpen(int row) const
{
    const Transfer *transfer = at(row);
    return transfer && transfer->state == State::Completed && QFileInfo(transfer->path).isFile();
}

void TransferList::cancel(int row)
{
    if (!canCancel(row))
        return;
    const Transfer &transfer = m_rows[row];
    if (m_cancel)
        m_cancel(transfer.handle);
    else
        transfer.connection->close();
}

void TransferList::resume(int row)
{
    if (canResume(row))
        m_resend(m_rows[row].nick, m_rows[row].path);
}

QString TransferList::fileToOpen(int row) const
{
    return canOpen(row) ? m_rows[row].path : QString();
}

QString TransferList::folderToOpen(int row) const
{
    const Transfer *transfer = at(row);
    if (!transfer || transfer->path.isEmpty())
        return QString();
    const QFileInfo file(transfer->path);
    return file.dir().exists() ? file.absolutePath() : QString();
}

void TransferList::clearFinished()
{
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (!m_rows[row].hasEnded())
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}
