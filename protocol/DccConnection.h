#pragma once

#include "protocol/SocketRouter.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QString>

#include <functional>

class DccEngine;
class QTcpServer;
class QTcpSocket;
class QTimer;

// One DCC connection (a chat or a transfer) with its socket. It either offers (listens on a
// free port and waits for the peer) or accepts (connects to the peer's offer). Every ending
// goes through end(): the socket closes, the outcome is reported once, the engine announces
// the removal and the object deletes itself.
class DccConnection : public RoutedObject
{
    Q_OBJECT
public:
    DccConnection(DccEngine *engine, const QString &nick, QObject *window);

    quint32 handle() const { return m_handle; }
    bool hasEnded() const { return m_ended; }
    // The user closed the window: the connection ends and nothing but its removal is raised.
    void close();

protected:
    // Offering side: listens on a free port until the peer connects or the offer times out.
    // Returns the port, or 0 after ending the connection when no port could be opened.
    int listen();
    // Accepting side: connects to the peer's offer.
    void connectTo(const QString &address, int port);

    virtual void started() = 0;      // the socket is connected
    virtual void readable() = 0;     // bytes have arrived
    virtual void peerClosed() = 0;   // the peer closed or the connection broke
    virtual void written(qint64 bytes) { Q_UNUSED(bytes); }
    // The connection is ending (completed: the chat or transfer ran to its end): last chance to
    // tidy up, before any outcome is raised.
    virtual void ending(bool completed) { Q_UNUSED(completed); }
    // Raises the outcome of an ending (failure is "" for a normal end). Returns false when
    // the object was released meanwhile.
    virtual bool raiseOutcome(const QString &failure);

    // Ends the connection: a non-empty failure is reported as onDCCFailed.
    void end(const QString &failure);
    // Raises an event about the window, unless the window is gone by the time it is delivered.
    bool raiseForWindow(std::function<void(QObject *window)> emitter);
    QString peerAddress() const;

    DccEngine *m_engine;
    QString m_nick;
    QTcpSocket *m_socket = nullptr;

private:
    void adopt(QTcpSocket *socket);
    void acceptPeer();
    void socketFailed(QAbstractSocket::SocketError error);
    void deadlinePassed();
    void finish(const QString &failure, bool quiet);
    void releaseSocket();

    QPointer<QObject> m_window;
    quint32 m_handle;
    QTcpServer *m_server = nullptr;
    QTimer *m_deadline;
    QString m_target;       // "address:port" while connecting
    bool m_connected = false;
    bool m_ended = false;
};
