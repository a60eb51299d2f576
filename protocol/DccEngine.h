#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class RoutedObject;
class DccConnection;

// DCC chats and file transfers, offered and accepted. Each connection is an object of its own
// (a RoutedObject) that is announced with onAddDCCConn before it is used and with
// onDelDCCConn before it goes away; the client registers it with its SocketRouter meanwhile.
// A connection is known by the window that shows it: the window's "hWnd" property is the
// handle of CloseConnection and SendChatLine, and the window comes back as targfrm.
class DccEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 LocalAddress READ localAddress WRITE setLocalAddress)
    Q_PROPERTY(QString Version READ version)
    // Seconds that an offer waits for the peer to connect, and that connecting to an offer may take.
    Q_PROPERTY(int OfferTimeout READ offerTimeout WRITE setOfferTimeout)

public:
    explicit DccEngine(QObject *parent = nullptr);
    ~DccEngine() override;

    quint32 localAddress() const { return m_localAddress; }
    void setLocalAddress(quint32 address) { m_localAddress = address; }
    QString version() const;
    int offerTimeout() const { return m_offerTimeout; }
    void setOfferTimeout(int seconds) { m_offerTimeout = seconds > 0 ? seconds : 1; }

    // How offers reach the peer: one whole IRC line (with CR LF) through the IRC session.
    void setLineSender(std::function<void(const QString &line)> send) { m_sendLine = std::move(send); }

    Q_INVOKABLE void CloseConnection(quint32 handle);
    Q_INVOKABLE void AcceptFile(const QString &nick, const QString &path, qint64 size, const QString &address, int port,
                                int packetSize, QObject *window);
    Q_INVOKABLE void SendFile(const QString &nick, const QString &path, qint64 size, int packetSize, QObject *window);
    Q_INVOKABLE void AcceptChat(const QString &nick, const QString &address, int port, QObject *window);
    Q_INVOKABLE void OfferChat(const QString &nick, QObject *window);
    Q_INVOKABLE void SendChatLine(const QString &line, quint32 handle);

    // C++ only, for the connections: sends an offer line through the IRC session.
    void sendLine(const QString &line) const;

Q_SIGNALS:
    void onAddDCCConn(RoutedObject *Ob);
    void onDelDCCConn(RoutedObject *Ob);
    void onWindowOutput(QString szLine, QObject *targfrm);
    void onDCCChatClose(QString szNick, QObject *targfrm);
    void onDCCFileStart(QString szNick, QString szFileName, QString szHostAddr, qint64 lpFileSize, int chunksize,
                        QObject *targfrm, QString szOp);
    void onUpdateProgress(qint64 lpChunk, QObject *targfrm);
    void onDCCFileDone(QString szNick, QString szFileName, QString szHostAddr, qint64 lpFileSize, QObject *targfrm);
    // The chat or transfer ended without completing; szReason is one clear line.
    void onDCCFailed(QString szReason, QObject *targfrm);

private:
    // Announces a new connection and starts it; start() may already end it.
    void launch(DccConnection *connection, const std::function<void()> &start);

    QList<QPointer<DccConnection>> m_connections;
    std::function<void(const QString &)> m_sendLine;
    quint32 m_localAddress = 0;
    int m_offerTimeout = 120;
};
