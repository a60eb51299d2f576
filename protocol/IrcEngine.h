#pragma once

#include "protocol/CapNegotiator.h"
#include "protocol/IrcEvents.h"
#include "protocol/IrcBatchTracker.h"
#include "protocol/IrcHistory.h"
#include "protocol/IrcMessage.h"
#include "protocol/IrcProxy.h"
#include "protocol/IrcUserTable.h"
#include "protocol/SocketRouter.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QQueue>
#include <QSet>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSslSocket;
class QTcpSocket;
class StsPolicyStore;

// The IRC session: one connection to one server. It registers with NICK and USER once the TCP
// connection is up, answers the server's PING by itself (also while the router holds events
// back), sends the lines it is given through a flood-controlled queue and reports what the
// server sends as events. It works only while registered with a SocketRouter.
//
// Connection life:
// - Connect(): a failed attempt (host not found, refused, timed out, other socket error) is
//   tried again retries() times, RetryDelay apart (each retry noted as onServerMessage); then
//   onConnectFailed reports the last reason, e.g. "Connection refused by irc.example.net:6667".
// - onConnect(serverName) when TCP is up; localAddress() then holds the local IPv4 address in
//   host order (0 over IPv6).
// - The server closing a connection that was up: the reason ("Closed by the server: " + its
//   ERROR text, or "Connection to X lost") as onServerMessage, then onDisconnect. When that
//   happens before the server's welcome, onConnectFailed carries the reason instead of
//   onServerMessage (the attempt failed; onDisconnect still follows). Such a close is not retried.
// - Disconnect(): queued lines still go out at once (a QUIT reaches the server), the socket
//   lingers briefly on its own to deliver them, and no further event of this session follows.
//
// Server lines to events (nick = the sender's nick, or the server's name). The message and
// membership events (messages, notices, CTCP, join, part, quit, kick, nick, mode, topic, away,
// host, invite, real name, typing) carry a struct of protocol/IrcEvents.h, filled once from the line: its sender (nick,
// user, host, account), target, text, tags and time, and the event's own fields.
//   JOIN/PART/QUIT/NICK/KICK/INVITE/TOPIC  onNickJoin/Part/Quit/Changed, onNickKick, onNickInvite,
//                                          onTopicChanged (the user's own ones too); a part or
//                                          quit carries its reason (empty without one)
//   PRIVMSG to # & + ! targets   onChanMsg (an ACTION keeps its framing); to us onPrivMsg
//   PRIVMSG with a CTCP query    onCTCP (an ACTION only when not to a channel); the command is the
//                                word after code 1, with the closing code 1 when no blank follows
//   NOTICE                       onNotice (to a channel or to us); a CTCP reply loses its framing
//                                codes
//   MODE on a channel            onChanMode per sign run; a user mode is onServerMessage
//   303 onNotifyNicks, 353 onBeginNickList, 366 onServerMessage when no names list came
//   before it, else onNumericReply (the list is complete), 376 onServerMessage then onEndMOTD,
//   422 onError then onEndMOTD,
//   the replies the client lays out itself (isStructuredReply: whois, away, topic, channel
//   list) onNumericReply(numeric, the reply's parameters after our nick),
//   400-599 onError(numeric, the reply's words after our nick), PING answered (no event),
//   ERROR kept as the closing reason, anything else onServerMessage (a numeric's words after
//   our nick; other commands as "nick COMMAND params").
//   IRCv3 additions: 730/731/734 onMonitorOnline/Offline/ListFull, netsplit and netjoin
//   batches onNetsplit/onNetjoin, chathistory batches onHistoryBatch, TAGMSG +typing onTyping,
//   SETNAME onRealNameChanged, CHGHOST onHostChanged, others' INVITE also onOtherInvited, 354/315 of our own WHOX
//   onWhoxReply/onWhoxEnd, our messages from other clients (znc.in/self-message) onSelfMessage.
//
// PRIVMSG and NOTICE (CTCP and DCC offers included) from a sender that matches one of the
// ignore masks (setIgnoreMasks) raise nothing.
// Secure connections and registration:
// - With TLS the certificate is checked against the system's trust store and the host name. A
//   trusted fingerprint (setTrustedFingerprint) is accepted whatever that check says, and any
//   other certificate is then refused (onConnectFailed says so). A certificate that fails the
//   check with no trusted fingerprint ends the attempt with onUntrustedCertificate, so that the
//   client can ask the user and connect again. onConnect follows the TLS handshake.
// - Registration: PASS (when set), "CAP LS 302", NICK, USER; capabilities and SASL are then
//   negotiated (CapNegotiator), its notes raised as onServerMessage. Capabilities offered later
//   (CAP NEW) are requested as automatic lines, each at most once until the server answers.
// - No 001 within the registration time (60 s) ends the attempt (onConnectFailed, onDisconnect).
//   After 120 s without a line the session sends a PING, and 60 s more without a line end the
//   connection (onServerMessage, onDisconnect).
// - IRCv3 in events: AWAY (away-notify) is onNickAway; with echo-message the user's own
//   messages come back as onEchoMessage; lineTime() is the server-time of the line being handled;
//   names replies lose user@host (userhost-in-names) and keep one status prefix (multi-prefix).
//
// Outgoing: a burst of 5 lines, then one a second (setFloodControl); PONG bypasses the queue.
// Two levels: what SendData is given (what the user types, replies, scripts) always goes before
// the automatic requests of queueAutomatic (names, who, notify polls, nick retries), which leave
// only from the event loop, after the lines being handled now: a reply among those lines can
// still cancel one (cancelAutomatic). Automatic requests are kept one per key (see
// automaticKey) and at most MaxAutomaticRequests wait; more are dropped.
//
// Incoming lines: any length up to MaxLineLength bytes (a longer line is dropped, so a server
// cannot make the buffer grow without bound); each decoded as UTF-8, or Latin-1 when it is not
// valid UTF-8. Outgoing lines are encoded UTF-8.
class IrcEngine : public RoutedObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 LocalAddress READ localAddress WRITE setLocalAddress)
    Q_PROPERTY(quint32 hWnd READ hWnd WRITE setHWnd)
    Q_PROPERTY(int Retries READ retries WRITE setRetries)
    Q_PROPERTY(QString Username READ username WRITE setUsername)
    Q_PROPERTY(QString RealName READ realName WRITE setRealName)
    Q_PROPERTY(QString NickName READ nickName WRITE setNickName)
    Q_PROPERTY(int ServerPort READ serverPort WRITE setServerPort)
    Q_PROPERTY(QString ServerName READ serverName WRITE setServerName)
    Q_PROPERTY(QString Version READ version)

public:
    static constexpr qsizetype MaxLineLength = 64 * 1024;
    static constexpr int MaxAutomaticRequests = 50;

    explicit IrcEngine(QObject *parent = nullptr);
    ~IrcEngine() override;

    quint32 localAddress() const { return m_localAddress; }
    void setLocalAddress(quint32 address) { m_localAddress = address; }
    quint32 hWnd() const { return m_hWnd; }
    void setHWnd(quint32 handle) { m_hWnd = handle; }
    int retries() const { return m_retries; }
    void setRetries(int retries) { m_retries = qMax(0, retries); }
    QString username() const { return m_username; }
    void setUsername(const QString &name) { m_username = name; }
    QString realName() const { return m_realName; }
    void setRealName(const QString &name) { m_realName = name; }
    QString nickName() const { return m_nickName; }
    void setNickName(const QString &nick) { m_nickName = nick; }
    int serverPort() const { return m_serverPort; }
    void setServerPort(int port) { m_serverPort = port; }
    QString serverName() const { return m_serverName; }
    void setServerName(const QString &name) { m_serverName = name; }
    QString version() const;
    // One IRC line ending in CR LF (a text holding several lines is sent as several lines).
    Q_INVOKABLE void SendData(const QString &line);

    // One automatic request line (CR LF optional). A request with the key of one waiting
    // replaces it in its place (Merged); past the bound it is dropped, and the first drop since
    // the automatic queue was last empty says so (DroppedFirst).
    enum class Queued { Added, Merged, Dropped, DroppedFirst };
    Queued queueAutomatic(const QString &line);
    // Drops the waiting automatic request with the key of this line; false when none waits.
    bool cancelAutomatic(const QString &line);
    // "NICK" and "ISON" stand for themselves (the newest wins); a CAP line is its own key; other
    // commands are keyed per target: "NAMES #chan", "WHO mask", "CHATHISTORY #chan" (the target
    // folded to lower case). Leading tags are not part of the key.
    static QString automaticKey(const QString &line);
    int linesWaiting() const { return int(m_outbox.size()); }
    int automaticWaiting() const { return int(m_automatic.size()); }
    Q_INVOKABLE void Disconnect();
    Q_INVOKABLE void Connect();

    // Ports of the connection, 0 when not connected (for the ident responder).
    quint16 localPort() const;
    quint16 peerPort() const;
    bool isConnected() const;
    // The server's welcome (001) arrived on this connection, naming us welcomedNick().
    bool isRegistered() const { return m_welcomed; }
    QString welcomedNick() const { return m_welcomedNick; }

    // Handles one server line (without CR LF) as if it had just been read: for tests and fuzzing.
    // Returns false when a handler of its event released the session.
    bool dispatchLine(const QByteArray &line) { return processLine(line); }

    // Senders ("nick!user@host" masks with * and ?) whose messages, notices and CTCPs are dropped.
    void setIgnoreMasks(const QStringList &masks) { m_ignoreMasks = masks; }
    // "user@host" of a nick seen in a message prefix or a whois reply; empty when unknown.
    QString userHostOf(const QString &nick) const;

    // Channel modes as the server's 005 features describe them (RFC defaults before or without
    // them): whether a letter with this sign takes a parameter, the member-rank mode letters
    // ("ov") and their nick prefixes ("@+"), highest rank first.
    bool takesModeArgument(QChar letter, QChar sign) const;
    QString prefixModes() const { return m_prefixModes; }
    // What the server calls its network (005 NETWORK=), "" until it says.
    QString networkName() const { return m_networkName; }
    QString prefixSymbols() const { return m_prefixSymbols; }

    // MONITOR, when the server's 005 features offer it ("MONITOR" or "MONITOR=limit"; 0: no
    // limit; -1: not offered). The list belongs to the connection: it is empty again after a
    // reconnect. Adding sends "MONITOR + a,b" for the nicks not yet on it, as many as the limit
    // lets in; the rest come back as overflow (for one console line). Removing sends
    // "MONITOR - a,b" for those on it. The server's answers: onMonitorOnline (730),
    // onMonitorOffline (731), onMonitorListFull (734, whose nicks leave the list).
    bool supportsMonitor() const { return m_monitorLimit >= 0; }
    int monitorLimit() const { return m_monitorLimit; }
    struct MonitorChange {
        QStringList done;       // added (or removed)
        QStringList overflow;   // past the server's limit: not added
    };
    MonitorChange monitorAdd(const QStringList &nicks);
    MonitorChange monitorRemove(const QStringList &nicks);
    void monitorClear();
    QStringList monitoredNicks() const;

    // labeled-response: sends one line labelled (when the capability is on; plainly otherwise,
    // returning "") and returns its label. The server's replies to it are handled together,
    // never mixed with others': while their events are raised replyLabel() is that label, and
    // onLabeledReplyDone(label) follows the last one.
    QString sendLabeled(const QString &line);
    QString replyLabel() const { return m_replyLabel; }

    // SETNAME (the setname capability): false, and nothing sent, without it.
    bool sendSetName(const QString &realName);
    // A typing notification ("active", "paused" or "done") as an automatic TAGMSG: a newer one
    // to the same target replaces one still waiting, and "active" is repeated to a target at
    // most every TypingRepeatMs (true: it still holds). False without message-tags.
    static constexpr int TypingRepeatMs = 3000;
    bool sendTyping(const QString &target, const QString &state);
    // A PRIVMSG answering the message with this msgid (+draft/reply); without message-tags (or
    // an msgid) a plain PRIVMSG, and false.
    bool sendReply(const QString &target, const QString &msgid, const QString &text);
    // WHOX (WHOX in the 005 features): "WHO #chan %tcuhnfar,152" as an automatic request; its
    // replies raise onWhoxReply and its end onWhoxEnd, and neither is shown as a server line.
    // False when the server lacks WHOX.
    bool supportsWhox() const { return m_whox; }
    bool requestWhox(const QString &channel);

    // History. The capabilities draft/chathistory and znc.in/playback are asked for only when
    // the client fetches history itself (set before Connect()): with them servers and bouncers
    // stop replaying it on their own.
    void setFetchesHistory(bool fetches) { m_fetchesHistory = fetches; }
    // "CHATHISTORY LATEST target * N" as an automatic request, N at most the server's
    // CHATHISTORY limit (005); the lines come as onHistoryBatch. False without the capability.
    bool requestHistory(const QString &target, int lines);
    // A bouncer's playback (znc.in/playback) of what came after `after` (all it has when
    // invalid); its lines come as ordinary ones with their server time. False without it.
    bool requestPlayback(const QDateTime &after);

    // Numerics raised as onNumericReply instead of onServerMessage.
    static bool isStructuredReply(int numeric);

    // Tuning (defaults suit real servers): a burst of `burst` lines, then one every intervalMs.
    void setFloodControl(int burst, int intervalMs);
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void setRetryDelay(int ms) { m_retryDelayMs = ms; }
    void setRegistrationTimeout(int ms) { m_registrationTimeoutMs = ms; }
    // After idleMs without a line a PING goes out; pingAnswerMs more without one end the link.
    void setIdleTimeouts(int idleMs, int pingAnswerMs);
    // How long a batch the server leaves open is waited for (IrcBatchTracker::MaxAgeMs).
    void setBatchTimeout(int ms) { m_batches.setMaxAgeMs(ms); }

    // Connection security and login, set before Connect().
    void setTls(bool tls) { m_tls = tls; }
    bool tls() const { return m_tls; }
    // Strict transport security (the "sts" capability): before connecting the session looks the
    // host up in the store (not owned; nullptr: none) and, while a policy lasts, connects with
    // TLS (to the policy's port when the settings say plain). A plain connection offered "sts"
    // with a port reconnects with TLS there before asking for anything; a TLS connection's
    // "duration" stores, renews or (0) removes the host's policy.
    void setStsPolicies(StsPolicyStore *store) { m_stsPolicies = store; }
    // The current attempt follows an STS policy or upgrade: a certificate that cannot be verified
    // (and is not the trusted fingerprint) is refused (onConnectFailed with the details) instead
    // of raising onUntrustedCertificate, so the user is not offered to connect once.
    bool isUnderStsPolicy() const { return m_underStsPolicy; }
    // Whether the current (or last) attempt uses TLS, and its port: the settings, or STS's.
    bool usesTls() const { return m_connectTls; }
    int connectionPort() const { return m_connectPort ? m_connectPort : m_serverPort; }
    void setServerPassword(const QString &password) { m_serverPassword = password; }
    // The proxy this session's connections go through (none by default). The proxy resolves the
    // server's name; its refusals and failures are reported as onConnectFailed.
    void setProxy(const IrcProxySettings &proxy) { m_proxy = proxy; }
    IrcProxySettings proxy() const { return m_proxy; }
    void setSasl(const SaslSettings &sasl) { m_sasl = sasl; }
    // Any form NormalizedFingerprint() reads; "" trusts only what the trust store verifies.
    void setTrustedFingerprint(const QString &fingerprint);
    // A PEM file with the client certificate and its key ("" for none).
    void setClientCertificateFile(const QString &path) { m_clientCertificateFile = path; }
    // For tests: CA certificates to trust besides the system's.
    void setExtraCaCertificates(const QList<QSslCertificate> &certificates) { m_extraCas = certificates; }

    // Negotiated capabilities of this connection (empty before and without CAP).
    bool hasCapability(const QString &name) const { return m_caps && m_caps->isEnabled(name); }
    // The server-time of the line being handled; invalid when it carries none.
    QDateTime lineTime() const { return m_lineTime; }
    // When the line being handled arrived, in milliseconds since the epoch; 0 while none is.
    qint64 lineArrivalMs() const { return m_lineArrivalMs; }
    // The slice ends after the line being handled, so that what its handler let go (a closed
    // window) is freed before the next lines are handled: a burst of joins and kicks then holds
    // one window at a time, not every window of a slice.
    void endSliceAfterThisLine() { m_endSlice = true; }
    // Raw lines cost an event each: only while someone listens (a script's line event).
    void setReportsRawLines(bool on) { m_reportsRawLines = on; }
    // The nick the server knows us by (from its welcome and our NICK changes).
    QString currentNick() const { return m_currentNick.isEmpty() ? m_nickName : m_currentNick; }
    const IrcUserTable &users() const { return m_users; }

Q_SIGNALS:
    void onConnect(QString host);
    void onDisconnect(QString host);
    void onEndMOTD();
    void onServerMessage(QString message);
    void onError(qint32 code, QString description);
    void onPrivMsg(const IrcMessageEvent &event);
    void onNotice(const IrcMessageEvent &event);
    // Every line from the server as received (without CR LF), while setReportsRawLines(true).
    void onRawLine(QString line);
    void onNickInvite(const IrcInviteEvent &event);
    void onTopicChanged(const IrcTopicEvent &event);
    void onChanMsg(const IrcMessageEvent &event);
    void onNotifyNicks(QString nickList);
    void onBeginNickList(QString channel, QString nicks);
    void onNickJoin(const IrcJoinEvent &event);
    void onNickPart(const IrcPartEvent &event);
    void onNickQuit(const IrcQuitEvent &event);
    void onNickKick(const IrcKickEvent &event);
    void onNickChanged(const IrcNickEvent &event);
    void onChanMode(const IrcModeEvent &event);
    void onCTCP(const IrcCtcpEvent &event);
    void onConnectFailed(QString reason);
    void onNumericReply(qint32 numeric, QStringList params);
    // The attempt ended: the certificate could not be verified (details: subject, issuer,
    // validity, fingerprint and the problem, one a line; fingerprint normalized).
    void onUntrustedCertificate(QString host, QString details, QString fingerprint);
    void onNickAway(const IrcAwayEvent &event);
    // CHGHOST: a user's new user name and host.
    void onHostChanged(const IrcHostEvent &event);
    // The server's echo of a message we sent (echo-message).
    void onEchoMessage(const IrcMessageEvent &event);
    // MONITOR: nicks on the list that are online (730) or offline (731); the list is full at
    // `limit` and these nicks were not added (734).
    void onMonitorOnline(QStringList nicks);
    void onMonitorOffline(QStringList nicks);
    void onMonitorListFull(int limit, QStringList nicks);
    // Batches (batch): a netsplit between two servers, the nicks that quit in it (they have
    // left every channel; no onNickQuit is raised for them); a netjoin, the nicks and the channel
    // each joined (nicks[i] joined channels[i]; no onNickJoin for them); a history batch
    // (chathistory) for a target, its message lines in order with their tags. A batch the server
    // never closes is delivered at IrcBatchTracker::MaxLines lines or its time-out. A history
    // request the server refuses (FAIL CHATHISTORY) gives an empty batch for the target it
    // names, or for an empty target when it names none.
    void onNetsplit(QString server1, QString server2, QStringList nicks);
    void onNetjoin(QString server1, QString server2, QStringList nicks, QStringList channels);
    void onHistoryBatch(QString target, QList<IrcHistoryLine> lines);
    void onLabeledReplyDone(QString label);
    // invite-notify: inviter invited invited (not us) to channel. The console line
    // (onServerMessage) is raised as before.
    void onOtherInvited(const IrcInviteEvent &event);
    // SETNAME: a user's new real name.
    void onRealNameChanged(const IrcRealNameEvent &event);
    // +typing: state is "active", "paused" or "done".
    void onTyping(const IrcTypingEvent &event);
    // znc.in/self-message without echo-message: a message we sent from another client (a
    // CTCP ACTION keeps its framing).
    void onSelfMessage(const IrcMessageEvent &event);
    // WHOX replies to requestWhox: account is "" when not logged in.
    void onWhoxReply(QString channel, QString nick, QString user, QString host, bool away,
                     QString account, QString realName);
    void onWhoxEnd(QString channel);

private:
    using Handler = bool (IrcEngine::*)(const IrcMessage &);
    static const QHash<QString, Handler> &commandHandlers();

    void startAttempt();
    void dropSocket();
    void attemptFailed(QString reason);   // by value: the reason may be a member that dropSocket clears
    void socketConnected();
    void socketError();
    void socketClosed();
    bool readIncoming();
    // A slice of lines (from the socket's notification), or every line left (the connection ended).
    enum class Incoming { Slice, All };
    bool handleIncoming(Incoming how);
    void postReadOn();
    bool processLine(const QByteArray &line);
    bool handleMessage(const IrcMessage &message);
    bool dispatchMessage(const IrcMessage &message);
    bool connectionEnded();
    bool endConnection(const QString &reason);
    bool applyStep(const CapNegotiator::Step &step);
    bool upgradeToTls(int port);
    bool keepStsPolicy(qint64 durationSeconds);
    void checkCertificate(const QList<QSslError> &errors);
    void tlsHandshakeFailed();
    void idleTimeout();
    void noteLineReceived();

    void writeLine(const QByteArray &line);
    enum class Pump { UserLines, AllLines };
    void pumpQueue(Pump which = Pump::UserLines);
    void postAutomaticPump();
    void clearQueues();
    void refillToken();
    void sendRegistrationLines();

    // Handlers of server lines; each returns false when a handler of its event released us.
    bool handlePing(const IrcMessage &message);
    bool handlePong(const IrcMessage &message);
    bool handleError(const IrcMessage &message);
    bool handlePrivmsg(const IrcMessage &message);
    bool handleNotice(const IrcMessage &message);
    bool handleJoin(const IrcMessage &message);
    bool handlePart(const IrcMessage &message);
    bool handleQuit(const IrcMessage &message);
    bool handleKick(const IrcMessage &message);
    bool handleNick(const IrcMessage &message);
    bool handleMode(const IrcMessage &message);
    bool handleTopic(const IrcMessage &message);
    bool handleInvite(const IrcMessage &message);
    bool handleAway(const IrcMessage &message);
    bool handleChghost(const IrcMessage &message);
    bool handleAccount(const IrcMessage &message);
    bool handleBatch(const IrcMessage &message);
    bool handleQuietly(const IrcMessage &message);
    bool dispatchTimed(const IrcMessage &message);
    bool collectBatchLine(const IrcMessage &message, bool &alive);
    bool deliverBatches(const QList<IrcBatchTracker::Batch> &batches);
    bool deliverBatch(const IrcBatchTracker::Batch &batch);
    bool deliverLabeled(const QString &label, const QList<IrcMessage> &lines);
    void batchTimeout();
    IrcHistoryLine historyLine(const IrcMessage &message) const;
    void appendNamesEntry(QString &nicks, QStringView entry);
    bool handleNumeric(const IrcMessage &message, int numeric);
    bool handleMonitorReply(const IrcMessage &message, int numeric);
    bool handleWhoxReply(const IrcMessage &message, bool &handled);
    bool handleEndOfWho(const IrcMessage &message, bool &handled);
    bool handleTagmsg(const IrcMessage &message);
    bool handleSetname(const IrcMessage &message);
    void sendMonitorLines(const QString &sign, const QStringList &nicks);
    bool handleOther(const IrcMessage &message);

    // The event carries the line; its modes and params are set per sign run.
    bool raiseChannelModes(IrcModeEvent event, const QStringList &params);
    bool isIgnored(const IrcMessage &message) const;
    void learnUserHost(const IrcMessage &message, int numeric);
    void readServerFeatures(const IrcMessage &message);
    QString senderOf(const IrcMessage &message) const;
    // An event filled from the line: sender, target (the first parameter), text (the second),
    // tags and time; the handler sets the rest.
    void fillEvent(IrcEvent &event, const IrcMessage &message) const;
    QDateTime arrivalTime() const;
    template <typename Event>
    Event eventOf(const IrcMessage &message) const
    {
        Event event;
        fillEvent(event, message);
        return event;
    }
    bool isOwnNick(const QString &nick) const
    {
        // Case folding keeps the length: most nicks differ in it and need no comparison.
        const QString &own = m_currentNick.isEmpty() ? m_nickName : m_currentNick;
        return nick.size() == own.size() && nick.compare(own, Qt::CaseInsensitive) == 0;
    }
    QString hostPort() const;

    // Settings
    quint32 m_localAddress = 0;
    quint32 m_hWnd = 0;
    int m_retries = 0;
    QString m_username, m_realName, m_nickName, m_serverName;
    int m_serverPort = 6667;
    int m_connectTimeoutMs = 30000;
    int m_retryDelayMs = 2000;
    int m_registrationTimeoutMs = 60000;
    int m_idleMs = 120000;
    int m_pingAnswerMs = 60000;
    bool m_tls = false;
    QString m_serverPassword;
    SaslSettings m_sasl;
    QString m_trustedFingerprint;
    QString m_clientCertificateFile;
    QList<QSslCertificate> m_extraCas;
    IrcProxySettings m_proxy;
    StsPolicyStore *m_stsPolicies = nullptr;
    bool m_connectTls = false;       // this attempt's transport and port (settings or STS)
    int m_connectPort = 0;
    bool m_underStsPolicy = false;
    bool m_fetchesHistory = false;

    // Connection
    // A plain QTcpSocket without TLS: creating a QSslSocket loads the TLS library (megabytes).
    QTcpSocket *m_socket = nullptr;
    QSslSocket *tlsSocket() const;   // m_socket when it is a TLS one, else null
    quint64 m_generation = 0;        // bumped per socket: notifications of an old one are ignored
    QTimer m_connectTimer;
    QTimer m_retryTimer;
    int m_attemptsLeft = 0;
    bool m_connected = false;        // onConnect was raised for this socket
    bool m_welcomed = false;         // the server's 001 arrived
    QSet<QString> m_namesListed;     // channels whose names list came and whose 366 did not yet
    QString m_welcomedNick;          // the nick it named
    QString m_closingReason;         // the server's ERROR text
    QTimer m_registrationTimer;
    QTimer m_idleTimer;
    bool m_pingSent = false;         // the idle PING is out; the next idle time-out ends the link
    QString m_keepAliveToken;        // what the idle PING sent, until its PONG comes back
    QString m_certificateFailure;    // why the TLS handshake was refused
    QString m_untrustedDetails, m_untrustedFingerprint;   // a certificate the user may accept
    std::unique_ptr<CapNegotiator> m_caps;
    QString m_currentNick;
    QDateTime m_lineTime;
    bool m_reportsRawLines = false;
    IrcUserTable m_users;
    IrcLineCache m_lineCache;        // senders and words of recent lines, shared from line to line
    qint64 m_readMs = -1;                // when the lines in the inbox were read (-1: none)
    qint64 m_lineArrivalMs = 0;          // lineArrivalMs()
    mutable qint64 m_arrivalMs = -1;     // arrivalTime()'s last millisecond and its date
    mutable QDateTime m_arrivalTime;
    QString m_lastCommand;           // the command of the last line and its handler
    Handler m_lastHandler = &IrcEngine::handleOther;   // as an empty command gets

    // Incoming
    QByteArray m_inbox;
    qsizetype m_inboxPos = 0;        // start of the first line not yet handled
    bool m_skippingLongLine = false;
    bool m_endSlice = false;         // endSliceAfterThisLine()
    bool m_readOnPosted = false;     // a queued readIncoming() will handle the lines left, the next slice
    QElapsedTimer m_sliceClock;      // since the last slice that ran out of time ended

    // Outgoing flood control
    QQueue<QByteArray> m_outbox;
    struct AutomaticRequest {
        QString key;
        QByteArray line;
    };
    QList<AutomaticRequest> m_automatic;   // few (bounded): scanned, not hashed
    bool m_automaticPumpPosted = false;
    bool m_automaticDropNoted = false;
    QTimer m_refillTimer;
    int m_burst = 5;
    int m_tokens = 5;

    // Channel modes that take a parameter (from the server's 005 features)
    QString m_prefixModes = QStringLiteral("ov");
    QString m_networkName;
    QString m_prefixSymbols = QStringLiteral("@+");
    QString m_listModes = QStringLiteral("beI");      // always a parameter
    QString m_keyModes = QStringLiteral("k");         // always a parameter
    QString m_setOnlyModes = QStringLiteral("l");     // a parameter only when set

    QStringList m_ignoreMasks;

    // Batches
    IrcBatchTracker m_batches;
    QTimer m_batchTimer;
    QSet<QString> m_pendingLabels;   // labelled requests not yet answered
    QString m_replyLabel;            // the label of the replies being handled
    quint64 m_labelCounter = 0;

    int m_historyLimit = 0;          // CHATHISTORY=N of the 005 features; 0: none given

    QHash<QString, QElapsedTimer> m_typingSent;   // folded target -> when "active" last went

    // WHOX
    bool m_whox = false;
    QSet<QString> m_whoxPending;     // channels whose WHOX list has not ended

    // MONITOR
    int m_monitorLimit = -1;
    QHash<QString, QString> m_monitored;   // folded nick -> nick as given
};
