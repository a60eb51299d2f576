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

// One DCC connection (a chat or a transfer) with its socket. It either listens (our own
// offer, or our answer to a passive offer) and waits for the peer, or connects to the peer's
// offer. Before that it may wait for a word from the peer over IRC (the answer to our passive
// offer, the acceptance of a resume). Every ending goes through end(): the socket closes, the
// outcome is reported once, the engine announces the removal and the object deletes itself.
class DccConnection : public RoutedObject
{
    Q_OBJECT
public:
    enum class Phase { Idle, AwaitingPeerWord, Listening, Connecting, Connected, Ended };
    // How an ended connection ended.
    enum class Outcome { None, Completed, Failed, Cancelled };

    DccConnection(DccEngine *engine, const QString &nick, QObject *window);

    quint32 handle() const { return m_handle; }
    bool hasEnded() const { return m_phase == Phase::Ended; }
    Phase phase() const { return m_phase; }
    QString nick() const { return m_nick; }
    QString token() const { return m_token; }
    // The window the connection was started for; null once it is gone.
    QObject *window() const { return m_window.data(); }
    int listenPort() const { return m_listenPort; }
    bool isFrom(const QString &nick) const { return m_nick.compare(nick, Qt::CaseInsensitive) == 0; }
    Outcome outcome() const { return m_outcome; }
    QString failure() const { return m_failure; }
    // While waiting for the peer (to connect, to answer, to accept): milliseconds until the
    // offer times out; -1 otherwise.
    qint64 deadlineLeftMs() const;

    // The user closed the window or cancelled: the connection ends at once (a transfer's socket
    // is reset, so the peer stops too) and nothing but its removal is raised.
    void close();
    // The peer answered our passive offer: connect to it.
    void connectToAnswer(const QString &address, int port);

Q_SIGNALS:
    // The phase changed (the outcome is set before the change to Ended). Raised at once, not
    // through the router: for C++ observers that only read the connection's state.
    void changed();

protected:
    // Listens on a port of the engine's range until the peer connects or the offer times out.
    // Returns the port, or 0 after ending the connection when no port could be opened.
    int listen();
    // Connects to the peer's offer.
    void connectTo(const QString &address, int port);
    // Waits for the peer's answer over IRC (passive answer, resume acceptance) until the
    // offer timeout, then fails with "Timed out: " + what.
    void awaitPeerWord(const QString &what);

    virtual void started() = 0;      // the socket is connected
    virtual void readable() = 0;     // bytes have arrived
    virtual void peerClosed() = 0;   // the peer closed or the connection broke
    virtual void written(qint64 bytes) { Q_UNUSED(bytes); }
    // The connection is ending (completed: the chat or transfer ran to its end; cancelled: the
    // user closed it): last chance to tidy up, before any outcome is raised.
    virtual void ending(bool completed, bool cancelled) { Q_UNUSED(completed); Q_UNUSED(cancelled); }
    // A transfer resets its socket when cancelled, so that the peer stops at once; a chat says
    // goodbye gracefully.
    virtual bool resetsOnCancel() const { return false; }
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
    QString m_token;         // of a passive offer, ours or the peer's
    QTcpSocket *m_socket = nullptr;

private:
    void adopt(QTcpSocket *socket);
    void acceptPeer();
    void socketFailed(QAbstractSocket::SocketError error);
    void deadlinePassed();
    void finish(const QString &failure, bool cancelled);
    void releaseSocket(bool reset);
    void setPhase(Phase phase);

    QPointer<QObject> m_window;
    quint32 m_handle;
    QTcpServer *m_server = nullptr;
    QTimer *m_deadline;
    QString m_target;       // "address:port" while connecting
    QString m_awaiting;     // what AwaitingPeerWord waits for
    int m_listenPort = 0;
    Phase m_phase = Phase::Idle;
    Outcome m_outcome = Outcome::None;
    QString m_failure;
};
