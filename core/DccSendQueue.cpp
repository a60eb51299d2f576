#include "core/DccSendQueue.h"

#include "core/ClientManager.h"
#include "core/TransferList.h"

#include <QPointer>
#include <QTimer>

DccSendQueue::DccSendQueue(TransferList *list, std::function<void(const QString &, const QString &)> offer,
                           QObject *parent)
    : QObject(parent), m_list(list), m_offer(std::move(offer))
{
    // A transfer's end is seen inside the component's own work: the next offer waits for the
    // event loop.
    const auto check = [this] {
        if (m_checkPending)
            return;
        m_checkPending = true;
        QTimer::singleShot(0, this, [this] {
            m_checkPending = false;
            transfersChanged();
        });
    };
    connect(list, &QAbstractItemModel::dataChanged, this, check);
    connect(list, &QAbstractItemModel::rowsRemoved, this, check);
}

void DccSendQueue::enqueue(const QString &nick, const QStringList &paths)
{
    if (nick.trimmed().isEmpty() || paths.isEmpty())
        return;
    Queue &queue = m_queues[nick.trimmed().toLower()];
    queue.nick = nick.trimmed();
    queue.paths += paths;
    if (queue.current == 0)
        offerNext(queue);
}

QStringList DccSendQueue::waiting(const QString &nick) const
{
    return m_queues.value(nick.trimmed().toLower()).paths;
}

void DccSendQueue::offerNext(Queue &queue)
{
    queue.current = 0;
    while (!queue.paths.isEmpty() && queue.current == 0) {
        const QString path = queue.paths.takeFirst();
        const int before = m_list->rowCount();
        m_offer(queue.nick, path);
        // The send shows up as the list's new last row; one that ended at once (a file that
        // cannot be read) lets the next one go.
        const TransferList::Transfer *started = m_list->rowCount() > before ? m_list->at(m_list->rowCount() - 1) : nullptr;
        if (started && !started->hasEnded())
            queue.current = started->handle;
    }
}

void DccSendQueue::transfersChanged()
{
    for (Queue &queue : m_queues) {
        if (queue.current == 0)
            continue;
        const int row = m_list->rowOf(queue.current);
        if (row < 0 || m_list->at(row)->hasEnded())
            offerNext(queue);
    }
}

DccSendQueue *SendQueueOf(ClientManager &client)
{
    if (auto *queue = client.findChild<DccSendQueue *>(QString(), Qt::FindDirectChildrenOnly))
        return queue;
    QPointer<ClientManager> owner(&client);
    return new DccSendQueue(TransfersOf(client), [owner](const QString &nick, const QString &path) {
        if (owner)
            owner->SendFilesTo(nick, {path});
    }, &client);
}
