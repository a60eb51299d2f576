#pragma once

#include "protocol/DccRateLimit.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class RoutedObject;
class DccConnection;
class QTcpServer;

// An offered file as the receiving side knows it. A passive offer has port 0 and a token: we
// listen and answer with our own address and port.
struct DccFileOffer
{
    QString nick;
    QString fileName;     // as offered (for RESUME lines)
    QString address;      // dotted
    int port = 0;
    qint64 size = 0;
    QString token;
};

// DCC chats and file transfers, offered and accepted, active or passive, with resumes. Each
// connection is an object of its own (a RoutedObject) that is announced with onAddDCCConn
// before it is used and with onDelDCCConn before it goes away; the client registers it with its
// SocketRouter meanwhile. A connection is known by the window that shows it: the window's
// "hWnd" property is the handle of CloseConnection and SendChatLine, and the window comes back
// as targfrm.
class DccEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 LocalAddress READ localAddress WRITE setLocalAddress)
    Q_PROPERTY(QString Version READ version)
    // Seconds that an offer waits for the peer to connect, and that connecting to an offer may take.
    Q_PROPERTY(int OfferTimeout READ offerTimeout WRITE setOfferTimeout)
    // The address our offers name (dotted IPv4); empty: the IRC connection's LocalAddress.
    Q_PROPERTY(QString OfferAddress READ offerAddressText WRITE setOfferAddressText)
    // Ports that offers listen on, "first-last" or one port; empty: any free port.
    Q_PROPERTY(QString PortRange READ portRange WRITE setPortRange)
    // Our own sends and chats are passive: the peer listens and we connect (for users behind NAT).
    Q_PROPERTY(bool Passive READ passive WRITE setPassive)
    // Bytes per second that all sends together, and all receives together, may move; 0: no limit.
    Q_PROPERTY(qint64 SendLimit READ sendLimitRate WRITE setSendLimitRate)
    Q_PROPERTY(qint64 ReceiveLimit READ receiveLimitRate WRITE setReceiveLimitRate)

public:
    explicit DccEngine(QObject *parent = nullptr);
    ~DccEngine() override;

    quint32 localAddress() const { return m_localAddress; }
    void setLocalAddress(quint32 address) { m_localAddress = address; }
    QString version() const;
    int offerTimeout() const { return m_offerTimeout; }
    void setOfferTimeout(int seconds) { m_offerTimeout = seconds > 0 ? seconds : 1; }
    QString offerAddressText() const { return m_offerAddress; }
    void setOfferAddressText(const QString &address) { m_offerAddress = address.trimmed(); }
    QString portRange() const { return m_portRange; }
    void setPortRange(const QString &range) { m_portRange = range.trimmed(); }
    bool passive() const { return m_passive; }
    void setPassive(bool passive) { m_passive = passive; }
    qint64 sendLimitRate() const { return m_sendLimit.bytesPerSecond(); }
    void setSendLimitRate(qint64 bytesPerSecond) { m_sendLimit.setBytesPerSecond(bytesPerSecond); }
    qint64 receiveLimitRate() const { return m_receiveLimit.bytesPerSecond(); }
    void setReceiveLimitRate(qint64 bytesPerSecond) { m_receiveLimit.setBytesPerSecond(bytesPerSecond); }
    // C++ only, for the transfers: the allowances they share.
    DccRateLimit &sendLimit() { return m_sendLimit; }
    DccRateLimit &receiveLimit() { return m_receiveLimit; }

    // The address our offers listen on. Without an offer address: the IRC connection's own
    // (any, before there is one). With one of our own addresses, loopback included: that one.
    // With another (a router's public address, forwarded to us): every local address.
    static QHostAddress listenAddress(const QString &offerAddress, quint32 connectionAddress,
                                      const QList<QHostAddress> &ownAddresses);
    // Why a port range setting cannot be used, or "" when it can (empty is any port).
    static QString refusalOfPortRange(const QString &range);

    // How offers reach the peer: one whole IRC line (with CR LF) through the IRC session.
    void setLineSender(std::function<void(const QString &line)> send) { m_sendLine = std::move(send); }

    Q_INVOKABLE void CloseConnection(quint32 handle);
    Q_INVOKABLE void AcceptFile(const QString &nick, const QString &path, qint64 size, const QString &address, int port,
                                int packetSize, QObject *window);
    Q_INVOKABLE void SendFile(const QString &nick, const QString &path, qint64 size, int packetSize, QObject *window);
    Q_INVOKABLE void AcceptChat(const QString &nick, const QString &address, int port, QObject *window);
    Q_INVOKABLE void OfferChat(const QString &nick, QObject *window);
    Q_INVOKABLE void SendChatLine(const QString &line, quint32 handle);

    // Receives an offered file into `path`. resumeFrom >= 0 appends to the existing file at
    // `path` from that position after asking the sender (DCC RESUME); -1 writes a new
    // "name.part" beside `path`, renamed to a free final name when complete.
    void receiveFile(const DccFileOffer &offer, const QString &path, qint64 resumeFrom, int packetSize,
                     QObject *window);
    // Accepts a passive chat offer: we listen and answer with our port and the token.
    void acceptPassiveChat(const QString &nick, const QString &token, QObject *window);

    // Words of the peer about connections already under way; each returns false when no
    // connection matches (the caller then tells the user about the stray word).
    // An offer with a real port and a token that answers our passive offer of that token.
    bool answerPassive(const QString &nick, bool chat, const QString &token, const QString &address, int port);
    // "DCC RESUME": the peer has `position` bytes of the file we offer on `port` (or by token).
    bool resumeRequested(const QString &nick, int port, qint64 position, const QString &token);
    // "DCC ACCEPT": the sender agreed to our resume.
    bool resumeAccepted(const QString &nick, int port, qint64 position, const QString &token);

    // C++ only, for the connections: sends a line through the IRC session; the address our
    // offers name; opens a listening port by the settings; a new token for a passive offer.
    void sendLine(const QString &line) const;
    quint32 offerAddress() const;
    bool listenOn(QTcpServer *server, QString *failure) const;
    QString newToken();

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
    // A line for the console about a connection whose window is gone (a cancelled receive).
    void onDCCNote(QString szLine);

private:
    // Announces a new connection and starts it; start() may already end it.
    void launch(DccConnection *connection, const std::function<void()> &start);
    template <typename Kind>
    Kind *findWaiting(const QString &nick, const std::function<bool(Kind *)> &matches) const;
    QHostAddress bindAddress() const;

    QList<QPointer<DccConnection>> m_connections;
    DccRateLimit m_sendLimit;
    DccRateLimit m_receiveLimit;
    std::function<void(const QString &)> m_sendLine;
    QString m_offerAddress;
    QString m_portRange;
    quint32 m_localAddress = 0;
    quint32 m_nextToken;
    int m_offerTimeout = 120;
    bool m_passive = false;
};
