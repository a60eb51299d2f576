#pragma once

#include "protocol/BotAccounts.h"
#include "protocol/BotLoginThrottle.h"
#include "protocol/DccProtocol.h"
#include "protocol/SocketRouter.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class BotEngine;
class QTcpServer;
class QTcpSocket;
class QTimer;

// One remote user of the bot, from the chat connection on; scripts answer it through this
// object. User is the account name (made unique while the same account is logged in twice).
class BotUser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString User READ user)
    Q_PROPERTY(QString Host READ host)
    Q_PROPERTY(int Level READ level)

public:
    QString user() const { return m_user; }
    QString host() const { return m_host; }
    int level() const { return m_level; }
    bool isLoggedIn() const { return m_state == State::LoggedIn; }

    // Sends a line (or several, separated by line breaks) to the user.
    Q_INVOKABLE void Send(const QString &line);
    // Ends the user's session; onUserPart follows.
    Q_INVOKABLE void Disconnect();

private:
    friend class BotEngine;
    enum class State { AccountName, Password, Answering, LoggedIn, Ended };
    BotUser(BotEngine *engine, QTcpSocket *socket, const QString &nick);

    BotEngine *m_engine;
    QTcpSocket *m_socket;
    QTimer *m_timer;           // login deadline, or the delay before an answer
    DccProtocol::LineReader m_lines;
    State m_state = State::AccountName;
    QString m_nick;            // the nick that asked for the login
    QString m_account;         // typed account name, until the password is checked
    QString m_password;        // typed password, while its answer waits out the delay
    QString m_user;
    QString m_host;
    int m_level = 0;
    int m_failures = 0;
};

// The bot server. A login offers a DCC chat to the nick (through the IRC session lent with
// setLineSender), waits ChatTimeout seconds for the connection, asks for an account name and
// a password and checks them against BotAccounts; from then on each line of the user is
// onUserCommand (first word, rest), until "quit" or a dropped connection (onUserPart).
// Without any account every login is refused. Every answer to a password waits out the
// current delay of the user's host (BotLoginThrottle); five failures lock the host and the
// account out for 15 minutes; a connection is closed after three failures. Each failure is
// reported with onLoginFailed.
class BotEngine : public RoutedObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 hWnd READ hWnd WRITE setHWnd)
    Q_PROPERTY(quint32 LocalAddress READ localAddress WRITE setLocalAddress)
    Q_PROPERTY(int ChatTimeout READ chatTimeout WRITE setChatTimeout)
    Q_PROPERTY(int ChatPort READ chatPort WRITE setChatPort)
    Q_PROPERTY(QString Version READ version)
    // Listen port of the bot's chats when ChatPort is 0 (0 = any free port).
    Q_PROPERTY(int Port READ port WRITE setPort)
    // Chats (offered, logging in or logged in) at most; further logins are ignored.
    Q_PROPERTY(int MaxConnections READ maxConnections WRITE setMaxConnections)
    // Seconds from the connection to a completed login.
    Q_PROPERTY(int LoginTimeout READ loginTimeout WRITE setLoginTimeout)
    // Milliseconds that answers wait after a host's first failed attempt; it doubles with each
    // further one.
    Q_PROPERTY(int FailureDelay READ failureDelay WRITE setFailureDelay)

public:
    static constexpr int MaxFailuresPerConnection = 3;

    explicit BotEngine(QObject *parent = nullptr);
    ~BotEngine() override;

    quint32 hWnd() const { return m_hWnd; }
    void setHWnd(quint32 handle) { m_hWnd = handle; }
    quint32 localAddress() const { return m_localAddress; }
    void setLocalAddress(quint32 address) { m_localAddress = address; }
    int chatTimeout() const { return m_chatTimeout; }
    void setChatTimeout(int seconds) { m_chatTimeout = seconds > 0 ? seconds : 1; }
    int chatPort() const { return m_chatPort; }
    void setChatPort(int port) { m_chatPort = port; }
    QString version() const;
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    int maxConnections() const { return m_maxConnections; }
    void setMaxConnections(int count) { m_maxConnections = count > 0 ? count : 1; }
    int loginTimeout() const { return m_loginTimeout; }
    void setLoginTimeout(int seconds) { m_loginTimeout = seconds > 0 ? seconds : 1; }
    int failureDelay() const { return m_throttle.baseDelay(); }
    void setFailureDelay(int ms) { m_throttle.setBaseDelay(ms); }
    BotLoginThrottle &loginThrottle() { return m_throttle; }
    // The port a login offer listens on now (the last one opened), 0 when none is open.
    int portInUse() const;

    void setLineSender(std::function<void(const QString &line)> send) { m_sendLine = std::move(send); }
    // The settings file that holds [BOTACCOUNTS] (tarvex2.ini); without one no login succeeds.
    void setAccountsFile(const QString &iniPath) { m_accountsFile = iniPath; }
    QString accountsFile() const { return m_accountsFile; }

    Q_INVOKABLE void BeginLogin(const QString &nick);

    // Users that are logged in now.
    QList<BotUser *> users() const;

Q_SIGNALS:
    void onUserJoin(QString szUser, QString szHost, int dwCount);
    void onUserPart(QString szName, int dwCount);
    void onUserCommand(QObject *UserOb, QString szCommand, QString szParams);
    // A login failed: szReason says why, and whether a lockout began.
    void onLoginFailed(QString szAccount, QString szHost, QString szNick, QString szReason);
    // Login offers opened or closed a port: portInUse() has changed.
    void onPortInUseChanged();

private:
    friend class BotUser;
    struct Offer;

    void acceptChat(Offer *offer);
    void dropOffer(Offer *offer);
    void startSession(BotUser *user);
    void readLines(BotUser *user);
    // Handles one line; false when the session ended meanwhile or the engine was released.
    bool handleLine(BotUser *user, const QByteArray &line);
    // The password line: the answer waits out the host's delay, then checkLogin().
    void answerLater(BotUser *user, const QString &password);
    void checkLogin(BotUser *user);
    void failedAttempt(BotUser *user, const QString &reason);
    bool runCommand(BotUser *user, const QString &text);
    void endSession(BotUser *user, const QString &farewell);
    QString uniqueUserName(const QString &account) const;
    int loggedInCount() const;

    QList<Offer *> m_offers;
    QList<BotUser *> m_sessions;
    BotLoginThrottle m_throttle;
    std::function<void(const QString &)> m_sendLine;
    QString m_accountsFile;
    quint32 m_hWnd = 0;
    quint32 m_localAddress = 0;
    int m_chatTimeout = 25;
    int m_chatPort = 0;
    int m_port = 0;
    int m_maxConnections = 8;
    int m_loginTimeout = 60;
};
