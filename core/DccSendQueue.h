#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

class ClientManager;
class TransferList;

// Files waiting to be offered to a nick one after another (files dropped together): the first
// is offered at once, each next one when the transfer before it has ended, however it ended.
// The list of transfers tells when that is.
class DccSendQueue : public QObject
{
    Q_OBJECT
public:
    // `offer` starts one send (with its window), which the list then shows as its last row.
    DccSendQueue(TransferList *list, std::function<void(const QString &nick, const QString &path)> offer,
                 QObject *parent = nullptr);

    void enqueue(const QString &nick, const QStringList &paths);
    // The files still waiting for their turn with `nick`.
    QStringList waiting(const QString &nick) const;

private:
    struct Queue
    {
        QString nick;
        QStringList paths;
        quint32 current = 0;   // the handle of the transfer under way; 0: none
    };
    void offerNext(Queue &queue);
    void transfersChanged();

    TransferList *m_list;
    std::function<void(const QString &, const QString &)> m_offer;
    QHash<QString, Queue> m_queues;   // by nick in lower case
    bool m_checkPending = false;
};

// The client's queue, made when first asked for; it offers through the client's windows.
DccSendQueue *SendQueueOf(ClientManager &client);
