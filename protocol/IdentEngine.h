#pragma once

#include "protocol/SocketRouter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpServer;
class QTcpSocket;

// The ident responder (RFC 1413). It answers USERID only for a port pair that the client says
// is one of its own connections, NO-USER for any other pair and INVALID-PORT for a query that
// is not a pair of ports. A connection that sends no complete query for IdleTimeout (5 s) is
// closed. At most MaxConnections (16) are open at once: a new connection beyond them replaces the
// one that has gone longest without a complete query, so slow peers cannot lock real queries out.
// Those closings are noted at most once a minute. A peer that sends queries without reading the
// replies is read no further until it does.
class IdentEngine : public RoutedObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 hWnd READ hWnd WRITE setHWnd)
    Q_PROPERTY(int Port READ port WRITE setPort)
    Q_PROPERTY(QString IdentdSystem READ identdSystem WRITE setIdentdSystem)
    Q_PROPERTY(QString IdentdName READ identdName WRITE setIdentdName)
    Q_PROPERTY(QString Version READ version)
    Q_PROPERTY(QString Status READ status)
    // Seconds a connection may stay without a complete query before it is closed.
    Q_PROPERTY(int IdleTimeout READ idleTimeout WRITE setIdleTimeout)
    Q_PROPERTY(int MaxConnections READ maxConnections WRITE setMaxConnections)

public:
    explicit IdentEngine(QObject *parent = nullptr);
    ~IdentEngine() override;

    quint32 hWnd() const { return m_hWnd; }
    void setHWnd(quint32 handle) { m_hWnd = handle; }
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    QString identdSystem() const { return m_system; }
    void setIdentdSystem(const QString &system) { m_system = system; }
    QString identdName() const { return m_name; }
    void setIdentdName(const QString &name) { m_name = name; }
    QString version() const;
    QString status() const { return m_status; }
    int idleTimeout() const { return m_idleTimeout; }
    void setIdleTimeout(int seconds) { m_idleTimeout = seconds > 0 ? seconds : 1; }
    int maxConnections() const { return m_maxConnections; }
    void setMaxConnections(int count) { m_maxConnections = count > 0 ? count : 1; }

    // Starts answering on Port (again, when it already listens), on every interface. Status then
    // names the port; a port that cannot be opened leaves the responder off and says why.
    Q_INVOKABLE void Listen();

    // The client answers whether (our local port, the peer's port) is one of its connections.
    void setConnectionLookup(std::function<bool(quint16 localPort, quint16 remotePort)> ownsPair)
    {
        m_ownsPair = std::move(ownsPair);
    }
    // The port actually listened on (Port, or the one chosen for Port 0); 0 when off.
    quint16 serverPort() const;

    // The reply line (with CR LF) to one query line.
    QString replyTo(const QByteArray &query) const;

Q_SIGNALS:
    void onStatusChanged(QString szStatus);
    // One line for the console on connections closed for being slow or replaced past the limit,
    // at most once a minute, with how many since the last note.
    void onNote(QString note);

private:
    struct Client;
    void acceptClients();
    void readQueries(QTcpSocket *socket);
    void dropClient(QTcpSocket *socket);
    void shedClient(QTcpSocket *socket);
    QTcpSocket *longestWithoutQuery() const;
    void noteShedClients();
    void setStatus(const QString &status);

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, Client *> m_clients;
    std::function<bool(quint16, quint16)> m_ownsPair;
    quint32 m_hWnd = 0;
    int m_port = 113;
    QString m_system = QStringLiteral("UNIX");
    QString m_name;
    QString m_status;
    int m_idleTimeout = 5;
    int m_maxConnections = 16;
    quint64 m_activity = 0;   // counts openings and queries: orders the connections by their last
    // Connections closed for being slow or replaced since the last note, and when that note was.
    int m_shedSinceNote = 0;
    QElapsedTimer m_sinceNote;
    QTimer m_noteLater;
};
