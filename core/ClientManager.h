#pragma once

#include "core/CtcpReplyLimiter.h"
#include "core/DccOffer.h"
#include "core/NetworkSession.h"
#include "core/RecentSpeakers.h"
#include "core/ScriptHost.h"
#include "core/Views.h"
#include "protocol/IrcEvents.h"
#include "text/LineTheme.h"
#include "text/MemberPrefixes.h"
#include "text/TabCompleter.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <functional>

class BotEngine;
class ChatLog;
class ChannelView;
class DccChatView;
class DccEngine;
class DccTransferView;
class IgnoreList;
class IdentEngine;
class IrcEngine;
class Ircv3Events;
class MessageView;
class OutputView;
class RoutedObject;
class SocketRouter;
class StsPolicyStore;
class WindowFactory;
class WindowRegistry;
class WindowView;

// The one client object: owns the socket router, the bot, ident and DCC components, the IRC
// session (from one connection attempt to the next), the script host and the three window
// registries; holds every setting as a property; turns the components' events into window
// output, script calls and host events for the main window.
//
// Scripts reach it as "BOT": every Q_PROPERTY and Q_INVOKABLE member below is theirs.
class ClientManager : public QObject
{
    Q_OBJECT
    friend class Ircv3Events;
    Q_CLASSINFO("ScriptTypeName", "CClientManager")
    // Scripts call these by the names of the C++ members they stand in for (see below).
    Q_CLASSINFO("ScriptMember", "ProcessUserCommands=scriptProcessUserCommands")
    Q_CLASSINFO("ScriptMember", "DCCSendchat=scriptDCCSendchat")
    Q_CLASSINFO("ScriptMember", "DCCSendFile=scriptDCCSendFile")
    Q_PROPERTY(bool Connected READ isConnected WRITE setConnected)
    Q_PROPERTY(QString Network READ networkName)
    Q_PROPERTY(QString NOTIFYNICKS MEMBER NOTIFYNICKS)
    Q_PROPERTY(quint32 hWnd MEMBER hWnd)
    Q_PROPERTY(QObject *ChanWins READ chanWinsObject CONSTANT)
    Q_PROPERTY(QObject *MessWins READ messWinsObject CONSTANT)
    Q_PROPERTY(QObject *DccWins READ dccWinsObject CONSTANT)

    // Settings, in the order the settings file is read.
    Q_PROPERTY(QString Username MEMBER Username)
    Q_PROPERTY(QString RealName MEMBER RealName)
    Q_PROPERTY(QString Email MEMBER Email)
    Q_PROPERTY(QString UserInfo MEMBER UserInfo)
    Q_PROPERTY(QString PingReply MEMBER PingReply)
    Q_PROPERTY(QString Finger MEMBER Finger)
    Q_PROPERTY(QString QuitMsg MEMBER QuitMsg)
    Q_PROPERTY(int Retries MEMBER Retries)
    Q_PROPERTY(QString NickName READ nickName WRITE setNickName)
    Q_PROPERTY(QString AltNickName READ altNickName WRITE setAltNickName)
    Q_PROPERTY(QString HighLight MEMBER HighLight)
    Q_PROPERTY(QString NickCompletionSuffix MEMBER NickCompletionSuffix)
    Q_PROPERTY(bool DesktopNotifications MEMBER DesktopNotifications)
    Q_PROPERTY(bool TrayIcon MEMBER TrayIcon)
    Q_PROPERTY(bool Invisible MEMBER Invisible)
    Q_PROPERTY(QString IdentdName MEMBER IdentdName)
    Q_PROPERTY(QString IdentdSystem MEMBER IdentdSystem)
    Q_PROPERTY(bool DCC_AutoGet MEMBER DCC_AutoGet)
    Q_PROPERTY(QString DCC_SaveDir MEMBER DCC_SaveDir)
    Q_PROPERTY(int DCC_ChunkSize MEMBER DCC_ChunkSize)
    Q_PROPERTY(int DCC_TimeOut MEMBER DCC_TimeOut)
    Q_PROPERTY(QString DCC_PortRange MEMBER DCC_PortRange)
    Q_PROPERTY(QString DCC_OfferAddress MEMBER DCC_OfferAddress)
    Q_PROPERTY(bool DCC_Passive MEMBER DCC_Passive)
    Q_PROPERTY(int CLR_MODE MEMBER CLR_MODE)
    Q_PROPERTY(int CLR_KICK MEMBER CLR_KICK)
    Q_PROPERTY(int CLR_CTCP MEMBER CLR_CTCP)
    Q_PROPERTY(int CLR_JOIN MEMBER CLR_JOIN)
    Q_PROPERTY(int CLR_PART MEMBER CLR_PART)
    Q_PROPERTY(int CLR_ACTION MEMBER CLR_ACTION)
    Q_PROPERTY(int CLR_NICK MEMBER CLR_NICK)
    Q_PROPERTY(int CLR_NICKBACK MEMBER CLR_NICKBACK)
    Q_PROPERTY(int CLR_TEXTBACK MEMBER CLR_TEXTBACK)
    Q_PROPERTY(int CLR_MESSAGE MEMBER CLR_MESSAGE)
    Q_PROPERTY(int CLR_HIGHLIGHT MEMBER CLR_HIGHLIGHT)
    Q_PROPERTY(int CLR_NOTICE MEMBER CLR_NOTICE)
    Q_PROPERTY(QString FontName MEMBER FontName)
    Q_PROPERTY(int FontSize MEMBER FontSize)
    Q_PROPERTY(bool FontBold MEMBER FontBold)
    Q_PROPERTY(QString ServerName READ serverName WRITE setServerName)
    Q_PROPERTY(int ServerPort READ serverPort WRITE setServerPort)
    Q_PROPERTY(bool BOT_DisableDefaultOps MEMBER BOT_DisableDefaultOps)
    Q_PROPERTY(bool ShowTimeStamps MEMBER ShowTimeStamps)
    Q_PROPERTY(QString TimeStampFormat MEMBER TimeStampFormat)
    Q_PROPERTY(bool StripCodes MEMBER StripCodes)
    Q_PROPERTY(int ScrollbackLines MEMBER ScrollbackLines)
    Q_PROPERTY(bool LogEnabled MEMBER LogEnabled)
    Q_PROPERTY(QString LogFolder MEMBER LogFolder)

public:
    ClientManager(WindowFactory *windows, const QString &programDirectory, ScriptHostFactory makeScriptHost = {},
                   QObject *parent = nullptr);
    ~ClientManager() override;

    // Public fields, as scripts and windows see them (no checks, no side effects).
    QString NOTIFYNICKS;
    quint32 hWnd = 0;

    QString Username, RealName, Email, UserInfo, PingReply, Finger, QuitMsg;
    int Retries = 0;
    QString HighLight;
    QString NickCompletionSuffix = QStringLiteral(":");   // after a nick completed at the line start
    bool DesktopNotifications = true, TrayIcon = true;
    bool Invisible = false;
    QString IdentdName, IdentdSystem;
    bool DCC_AutoGet = false;
    QString DCC_SaveDir;
    int DCC_ChunkSize = 1024;
    int DCC_TimeOut = 30;
    QString DCC_PortRange;      // ports our offers listen on, "5000-5010"; empty: any
    QString DCC_OfferAddress;   // the address our offers name; empty: the IRC connection's own
    bool DCC_Passive = false;   // our sends and chats ask the peer to listen (behind NAT)
    int CLR_MODE = 1, CLR_KICK = 1, CLR_CTCP = 1, CLR_JOIN = 1, CLR_PART = 1, CLR_ACTION = 1, CLR_NICK = 1,
        CLR_NICKBACK = 0, CLR_TEXTBACK = 0, CLR_MESSAGE = 1, CLR_HIGHLIGHT = 1, CLR_NOTICE = 1;
    QString FontName;
    int FontSize = 10;
    bool FontBold = false;
    bool BOT_DisableDefaultOps = false;
    bool ShowTimeStamps = true;
    QString TimeStampFormat = DefaultTimeStampFormat();
    bool StripCodes = false;
    int ScrollbackLines = 0;
    bool LogEnabled = false;
    QString LogFolder;

    // Networks: one session each, and always at least one (the console's). The connection
    // members (Connected, NickName, ServerName, ServerPort, Send, ChanWins, MessWins ...) act on
    // the current session: the one whose event is being handled, else the one of the window a
    // command came from, else the active window's.
    QList<NetworkSession *> sessions() const;
    NetworkSession *session() const { return m_session; }
    NetworkSession *activeSession() const { return m_active; }
    // The window list tells which window the user looks at; its session becomes the default.
    void setActiveSession(NetworkSession *session);
    // The session a window or view belongs to (its server window, channel or private window).
    NetworkSession *sessionOf(const WindowView *window) const;
    NetworkSession *sessionOfOutput(const OutputView *view) const;
    // A session that never connected and has no windows (the console's, at first).
    bool isUnused(const NetworkSession *session) const;
    // A new session with a server window of its own, beside the others.
    NetworkSession *addSession(const QString &name);
    // The name, or with the port (or a number) added when another session has it.
    QString uniqueSessionName(const QString &name, int port = 0) const;
    // The open session whose server is this host and port (port 0: any), or null.
    NetworkSession *sessionForServer(const QString &host, int port) const;
    // Runs `action` with `session` current (the connection members refer to it meanwhile).
    void withSession(NetworkSession *session, const std::function<void()> &action);
    // A session's windows closed: the session goes (its connection quits); the first one stays.
    void removeSession(NetworkSession *session);

    bool isConnected() const { return m_session->connected; }
    void setConnected(bool connected) { m_session->connected = connected; }
    QString networkName() const { return m_session->name; }
    QString nickName() const { return m_session->nick; }
    void setNickName(const QString &nick);
    QString altNickName() const { return m_session->altNick; }
    void setAltNickName(const QString &nick);
    QString serverName() const { return m_session->serverName; }
    void setServerName(const QString &name);
    int serverPort() const { return m_session->serverPort; }
    void setServerPort(int port);
    // The [CLIENT] nick, alternative nick and server, as new sessions start with them.
    QString configuredNick() const { return m_settingsNick; }

    // A window of the window layer closes: it leaves its registry; a channel window's channel is
    // left (PART) when it is still joined.
    void windowClosing(WindowView *window);
    // Reconnect attempts wait this long after a lost connection (35 s; tests shorten it).
    void setReconnectInterval(int milliseconds) { m_reconnectIntervalMs = milliseconds; }
    // The toolbar's "Auto Reconnect": off, a lost connection waits for the user (pending
    // attempts are called off); on, it is tried again as Retries says.
    void setAutoReconnect(bool on);
    bool autoReconnect() const { return m_autoReconnect; }
    int reconnectInterval() const { return m_reconnectIntervalMs; }
    // Asks every connected session's server who of the notify list is online.
    void pollNotifyLists();

    // C++ access for the window layer and tests.
    WindowRegistry *chanWins() const { return m_session->chanWins; }
    // What Tab completes in the window of `target` (a channel, a nick, or anything else).
    CompletionCandidates completionCandidates(const QString &target) const;
    // Every command word the command interpreter knows, with its "/".
    static QStringList commandNames();
    WindowRegistry *messWins() const { return m_session->messWins; }
    WindowRegistry *dccWins() const { return m_dccWins; }
    SocketRouter *router() const { return m_router.get(); }
    WindowFactory *windows() const { return m_windows; }
    IrcEngine *irc() const { return m_session->irc.get(); }   // null until the first connection attempt
    DccEngine *dcc() const { return m_dcc.get(); }
    BotEngine *bot() const { return m_bot.get(); }
    IdentEngine *ident() const { return m_ident.get(); }
    ScriptHost *scripts() const { return m_scripts.get(); }
    Ircv3Events *ircv3() const { return m_ircv3.get(); }
    QString programDirectory() const { return m_programDirectory; }
    CtcpReplyLimiter &ctcpReplyLimiter() { return m_ctcpReplies; }
    // The ignored senders' masks ("/ignore"), as kept in the settings file.
    QStringList ignoredMasks() const;
    // Whether the server counts the user as away (its replies to AWAY).
    bool isAway() const { return m_session->away; }

    // Connection control.
    Q_INVOKABLE void ConnectToIrc();
    // The reconnect timer's attempt: the server of the last attempt again, with its port and TLS.
    void Reconnect();
    // Connects to an irc:// or ircs:// address and joins its channels once registered; a
    // running connection is closed first. An unreadable address is a red console line.
    void OpenIrcUrl(const QString &url);
    Q_INVOKABLE void DisconnectFromIrc();
    // Connects a network of the Network List by name (its session, or a new one); an unknown
    // name is a console line and false.
    bool connectNetwork(const QString &name);
    void connectNetwork(const Network &network);
    // Connects every network marked "connect at start".
    void connectNetworksAtStart();
    // Every connected network quits (at exit).
    void DisconnectAll();
    // Closes every channel, message and DCC window.
    Q_INVOKABLE void CleanHouse();
    // One complete protocol line, CR LF included, through the IRC session (nothing without one).
    Q_INVOKABLE void Send(const QString &szLine);
    // A request the client makes by itself (names, notify poll, nick retry): it waits behind
    // everything Send is given, and past the session's bound it is dropped with one console line.
    void SendAutomatic(const QString &szLine);
    Q_INVOKABLE void SendChatText(const QString &szLine, quint32 handle);
    Q_INVOKABLE void KillDcc(quint32 handle);
    // Raises onQueryAppVersion six times: the application, then the IRC session (when there is
    // one), bot, DCC and ident components and the socket router.
    Q_INVOKABLE void GetVersion();
    Q_INVOKABLE bool ResetScriptEngine();
    Q_INVOKABLE bool ToggleScriptStatus();
    // Writes a line into the channel ("#...") or message window registered under szKey, in
    // CLR_CTCP. An unknown key writes nothing and returns false; called from a script, it is a
    // run-time error of the calling statement.
    Q_INVOKABLE bool SendFromScriptToWindow(const QString &szKey, const QString &szLine);
    // A script takes over a command of the client by name ("/op"); /help lists those taken.
    Q_INVOKABLE void OverrideCommand(const QString &szCommand);
    // A repeating timer that calls the procedure every `milliseconds`, and its end; all stop at Reset.
    Q_INVOKABLE void SetTimer(const QString &szName, int milliseconds, const QString &szProcedure);
    Q_INVOKABLE void KillTimer(const QString &szName);

    void DCCSendchat(const QString &szNick, DccChatView *targfrm);
    void DCCSendFile(const QString &szNick, const QString &szFileName, DccTransferView *targfrm);

    // A line typed into a window: commands, their echo into thebox, and ordinary text. The
    // console passes "", a channel its tag, a message window its caption, a DCC chat nullopt.
    void ProcessUserCommands(OutputView *thebox, const QString &szLine, const std::optional<QString> &szTarget);
    // A line the user typed in a channel or private window: text is shown as said (unless the
    // server echoes it) and sent to the target; a command is carried out, never shown as said.
    void submitInput(OutputView *box, const QString &text, const QString &target);

    // What scripts reach as ProcessUserCommands, DCCSendchat and DCCSendFile (ScriptEntryPoints.cpp).
    // thebox is a window object or an output view object, Nothing for the console; without
    // szTarget the line belongs to no window (as a DCC chat's). targfrm is a DCC chat or
    // transfer window object. A wrong object or a missing file is an error of the calling script.
    Q_INVOKABLE void scriptProcessUserCommands(QObject *thebox, const QString &szLine);
    Q_INVOKABLE void scriptProcessUserCommands(QObject *thebox, const QString &szLine, const QString &szTarget);
    Q_INVOKABLE void scriptDCCSendchat(const QString &szNick, QObject *targfrm);
    Q_INVOKABLE void scriptDCCSendFile(const QString &szNick, const QString &szFileName, QObject *targfrm);

    // The one way text reaches a view: the palette colour of colourIndex and the font, time
    // stamp, code and scrollback settings as they are now. `time` is when the line was said (a
    // server's time tag); without it, now. A null view is ignored. With logging on, a channel,
    // message or DCC chat view's line also goes to its log file.
    void AppendLine(OutputView *view, const QString &text, int colourIndex, Activity activity = Activity::Event,
                    const QDateTime &time = {}) const;
    // The same for a line a theme made: its nick column goes with it.
    void AppendLine(OutputView *view, const ThemedLine &line, int colourIndex, Activity activity = Activity::Event,
                    const QDateTime &time = {}) const;
    // How lines read now (`[DISPLAY] THEME`; Setup's Apply changes it for the next line).
    LineTheme lineTheme() const;
    // An event's line as the theme writes it (nothing when the theme does not show the event).
    void appendEvent(OutputView *view, LineEvent event, const LineFields &fields, int colourIndex,
                     Activity activity = Activity::Event, const QDateTime &time = {}) const;

    // Opens a DCC chat window, registers and shows it, and offers the chat (empty nick: nothing).
    void StartDccChat(const QString &nick);
    // One transfer window and one offer per file (empty nick: nothing).
    void SendFilesTo(const QString &nick, const QStringList &paths);

    // Component event handlers. They are connected to the components; tests may call them directly.
    // IRC session: server and message events.
    void handleConnected(const QString &szHost);
    void handleDisconnected(const QString &szHost);
    void handleEndOfMotd();
    void handleServerMessage(const QString &szMessage);
    void handleServerError(qint32 code, const QString &description);
    void handleConnectFailed(const QString &szReason);
    void handlePrivateMessage(const IrcMessageEvent &event);
    void handleChannelMessage(const IrcMessageEvent &event);
    // A notice shown in the console (or as the answer to our CTCP PING).
    void handleNotice(const QString &sender, const QString &message);
    void handleNoticeTo(const IrcMessageEvent &event);
    void handleInvite(const IrcInviteEvent &event);
    void handleTopicChanged(const IrcTopicEvent &event);
    void handleNotifyReply(const QString &nicks);
    // IRC session: channel membership and modes.
    void handleNamesList(const QString &channel, const QString &nicks);
    void handleJoin(const IrcJoinEvent &event);
    void handlePart(const IrcPartEvent &event);
    void handleQuit(const IrcQuitEvent &event);
    void handleKick(const IrcKickEvent &event);
    void handleNickChanged(const IrcNickEvent &event);
    // A netsplit or netjoin batch: the members go or come without a line each; each channel
    // it touches gets one line naming the servers and the nicks.
    void handleNetsplit(const QString &server1, const QString &server2, const QStringList &nicks);
    void handleNetjoin(const QString &server1, const QString &server2, const QStringList &nicks,
                       const QStringList &channels);
    void handleChannelMode(const IrcModeEvent &event);
    // IRC session: replies laid out for the user (whois, away, topic on joining, channel list).
    void handleNumericReply(qint32 numeric, const QStringList &params);
    // IRC session: CTCP queries and DCC offers.
    void handleCtcp(const IrcCtcpEvent &event);
    // IRC session: secure connections and IRCv3.
    void handleUntrustedCertificate(const QString &szHost, const QString &szDetails, const QString &szFingerprint);
    void handleNickAway(const IrcAwayEvent &event);
    // CHGHOST: the channels shared with the nick say so.
    void handleHostChanged(const IrcHostEvent &event);
    void handleEchoMessage(const IrcMessageEvent &event);
    // True when the server echoes the user's messages: the windows then show them when the echo comes.
    bool echoesOwnMessages() const;
    // DCC component.
    void handleDccConnectionAdded(RoutedObject *Ob);
    void handleDccConnectionRemoved(RoutedObject *Ob);
    void handleDccWindowOutput(const QString &szLine, QObject *targfrm);
    void handleDccChatClosed(const QString &szNick, QObject *targfrm);
    void handleDccFileStarted(const QString &szNick, const QString &szFileName, const QString &szHostAddr,
                               qint64 lpFileSize, int chunksize, QObject *targfrm, const QString &szOp);
    void handleDccProgress(qint64 lpChunk, QObject *targfrm);
    void handleDccFileDone(const QString &szNick, const QString &szFileName, const QString &szHostAddr,
                              qint64 lpFileSize, QObject *targfrm);
    void handleDccFailed(const QString &szReason, QObject *targfrm);
    void handleDccNote(const QString &szLine);
    // Bot server.
    void handleBotUserJoined(const QString &szUser, const QString &szHost, int dwCount);
    void handleBotUserParted(const QString &szName, int dwCount);
    void handleBotUserCommand(QObject *UserOb, const QString &szCommand, const QString &szParams);
    void handleBotLoginFailed(const QString &szAccount, const QString &szHost, const QString &szNick,
                              const QString &szReason);

    // At most this many questions about DCC offers are open at once; further offers are dropped
    // with a console line.
    static constexpr int MaxOpenOfferQuestions = 4;
    // CTCP LOGIN queries: a burst of their own, then one per interval.
    static constexpr int LoginQueryBurst = 4;
    static constexpr qint64 LoginQueryRefillMs = 5000;
    // Nick retries while registering: the alternative nick, then the nick with digits.
    static constexpr int MaxNickRetries = 3;
    // New private windows opened for senders without one: a burst, then one per interval.
    static constexpr int NewPrivateWindowBurst = 10;
    static constexpr qint64 NewPrivateWindowRefillMs = 1000;
    // Open channel windows, and private windows opened by senders, at most (each new window
    // costs the frame's window area and tab bar a little more than the one before).
    static constexpr int MaxChannelWindows = 500;
    static constexpr int MaxSenderWindows = 500;
    // A private sender past this many lines in the interval has the rest folded into one line
    // ("N more lines from nick") until the interval ends.
    static constexpr int PrivateLinesPerInterval = 50;
    static constexpr qint64 PrivateRateIntervalMs = 10000;
    RateLimiter &newPrivateWindows() { return m_newPrivateWindows; }

Q_SIGNALS:
    void onConnect(QString szHost);
    void onDisconnect(QString szHost);
    void onNewChannelWindow(QString szChan);
    void onNewMessageWindow(QString szNick);
    void onKillChannelWindow(QString szChan);
    void onUpdateNotifyWindow(QString szNicks);
    void onBotConnection(QString szNick, int dwCount);
    void onBotDisconnection(QString szNick, int dwCount);
    void onQueryAppVersion(QString szInfo);
    void onSelectFileForDCCSend(QString szNick);
    void onHighLightEvent(QString szChannel);
    void onAwayChanged(bool bAway);
    // Scripting was switched on or off (by the user, a script or a reset).
    void onScriptStatusChange(bool enabled);

protected:
    bool event(QEvent *event) override;

private:
    QObject *chanWinsObject() const;
    QObject *messWinsObject() const;
    QObject *dccWinsObject() const;

    // Lifecycle.
    QString settingsPath() const;
    void LoadSettings();
    void StartBotEngine();
    void StartIdentEngine();
    void CreateDccEngine();
    void createConnection();
    void releaseConnection();
    // A lost connection of the current session: its windows say so, and a reconnect follows.
    void markDisconnected();
    // Scripting was switched or reloaded: the status bar and the raw-line events follow.
    void followScriptStatus();
    // Closes the current session's channel and private windows.
    void CleanSessionWindows();

    void scheduleReconnect(NetworkSession *session);
    void showIdentStatus(const QString &status);
    void closeAll(WindowRegistry *registry);

    // Windows.
    ChannelView *OpenChannelWindow(const QString &channel);
    // Opened by someone else (a message): it shows in the background.
    MessageView *OpenMessageWindow(const QString &nick, bool inBackground = false);
    ChannelView *channelWindow(const QString &channel) const;
    bool hasConversationWindow(const QString &target) const;
    DccTransferView *transferWindow(QObject *targfrm) const;
    WindowView *dccWindow(QObject *targfrm) const;
    OutputView *consoleOutput() const;
    // The log file name of a channel, message or DCC chat view ("" for any other view).
    QString logTargetOf(OutputView *view) const;
    void writeLog(OutputView *view, const QString &text, const QDateTime &time) const;
    // The window whose output view is `view` (console, channel, message or DCC chat), or null.
    WindowView *windowOf(OutputView *view) const;
    // The nick without the member-rank prefixes the server uses ("@", "+", "%" ...).
    QString bareNick(const QString &nick) const;
    void disconnectWith(const QString &reason);
    // What ends with the connection: away state, notify window, a channel list, pings.
    void forgetSessionState();
    void registerDccWindow(WindowView *window);

    // A private line from szNick into its window; a new sender past the window limit is shown in
    // the console instead, marked, with one note while the limit holds.
    void showPrivateLine(const QString &nick, const ThemedLine &line, int colour);
    // False when the sender is past its rate: the line is counted, not shown.
    bool takePrivateLine(const QString &nick);
    void showFoldedLines(NetworkSession *session, const QString &nick);
    void retryNickInUse(const QString &description);
    // An error reply about a channel with a window (a refused topic or mode change) shows there.
    bool showChannelRefusal(qint32 code, const QString &description);
    // A private window follows its partner's nick change (key, caption and the line to it).
    void followNickInPrivateWindow(const QString &oldNick, const QString &newNick, const ThemedLine &line);
    bool openJoinedChannel(const QString &channel);
    // Whether a channel message asks for the user's attention (HighLight and the session's nick).
    bool isHighlight(const QString &message) const;
    // The member ranks of the current server ("ov" / "@+" until its features say otherwise).
    MemberPrefixes rankOrder() const;
    void updateTopicEditable(const QString &channel);
    void nameAfterServer();

    // CTCP.
    void SendCtcpReply(const QString &nick, const QString &command, const QString &text);
    bool answerQuery(const QString &nick, const QString &query);
    // One use of an allowance for a query; an empty one goes unanswered, with one console line
    // per burst.
    bool takeCtcpAllowance(RateLimiter &allowance, bool &floodNoted, const QString &nick, const QString &word);
    void showPrivateAction(const QString &nick, const QString &text);
    bool showPingReply(const QString &nick, const QString &text);
    // DCC queries: offers (asked about without waiting), resumes, answers to passive offers.
    void handleDccOffer(const IrcCtcpEvent &query);
    bool takeDccAnswer(const DccOffer &offer);
    void askAboutOffer(const DccOffer &offer, const QString &senderHost);
    void acceptChat(const DccOffer &offer);
    // resumePath: a partial file to append to from `position`, or "" for a new file.
    void acceptFile(const DccOffer &offer, const QString &resumePath, qint64 position);
    // The DCC settings as the component uses them for the next offer or acceptance.
    void applyDccSettings();
    QString saveDirectory() const;
    void beginBotLogin(const QString &nick);

    // Commands.
    struct CommandRow;
    struct CommandArgs;
    static std::span<const CommandRow> commandTable();
    static const CommandRow *findCommand(const QString &lowerCaseWord);
    static ServerChoice ServerChoiceOf(const QString &rest);
    bool takeArguments(const CommandRow &row, const QString &rest, const std::optional<QString> &szTarget,
                       CommandArgs &args) const;
    void setUpSession(const ServerChoice &choice);
    void joinRequestedChannels();
    void runUnknownCommand(const QString &command, const QString &rest, const std::optional<QString> &szTarget);
    void updateNotifyList(const QString &rest);
    // The notify list on a server with MONITOR: as many as it takes, then one console line.
    void monitorNotifyList();
    // MONITOR's online and offline replies: the online set changes, the notify window follows.
    void handleMonitorChange(const QStringList &nicks, bool online);
    // Actions of commands (CommandActions.cpp, ChannelCommands.cpp); false: show the usage line.
    bool cmdDcc(const CommandArgs &args);
    bool cmdChat(const CommandArgs &args);
    bool cmdNotify(const CommandArgs &args);
    bool cmdServer(const CommandArgs &args);
    bool cmdNewServer(const CommandArgs &args);
    bool cmdConnect(const CommandArgs &args);
    // A new connection beside the others ("/server -new", "/newserver"); false without a host.
    bool connectBeside(const QString &serverText);
    bool cmdQuit(const CommandArgs &args);
    bool cmdQuery(const CommandArgs &args);
    bool cmdList(const CommandArgs &args);
    bool cmdClose(const CommandArgs &args);
    bool cmdClear(const CommandArgs &args);
    bool cmdPing(const CommandArgs &args);
    bool cmdIgnore(const CommandArgs &args);
    bool cmdUnignore(const CommandArgs &args);
    bool cmdHelp(const CommandArgs &args);
    bool cmdPart(const CommandArgs &args);
    bool cmdKick(const CommandArgs &args);
    bool cmdBan(const CommandArgs &args);
    bool cmdUnban(const CommandArgs &args);
    bool cmdOp(const CommandArgs &args);
    bool cmdDeop(const CommandArgs &args);
    bool cmdVoice(const CommandArgs &args);
    bool cmdDevoice(const CommandArgs &args);
    bool cmdInvite(const CommandArgs &args);
    bool cmdNames(const CommandArgs &args);
    bool cmdSetname(const CommandArgs &args);
    bool cmdWhois(const CommandArgs &args);
    struct ChannelAndRest {
        QString channel, rest;
    };
    // A leading channel of the rest, else the window's channel; nothing without either.
    std::optional<ChannelAndRest> channelAndRest(const CommandArgs &args) const;
    bool setMemberModes(const CommandArgs &args, const QString &modeChange);
    bool setBan(const CommandArgs &args, QChar sign);
    void applyIgnores();

    // Replies.
    void showWhoisLine(const QString &text);
    void showTopicReply(const QStringList &params);
    void showTopicSetter(const QStringList &params);
    // After joining, once the names are in: the member counts (themes that show them).
    void showMemberCount(const QString &channel);

    class SessionScope;
    WindowFactory *m_windows;
    std::vector<std::unique_ptr<NetworkSession>> m_sessions;
    NetworkSession *m_session = nullptr;   // the current session (never null)
    NetworkSession *m_active = nullptr;    // the active window's
    int m_scopeDepth = 0;
    QString m_settingsNick, m_settingsAltNick, m_settingsServer;
    int m_reconnectIntervalMs = 35000;
    bool m_autoReconnect = true;
    bool m_connectedOnceNoted = false;   // the Network List knows the user connected once
    QString m_programDirectory;
    std::unique_ptr<SocketRouter> m_router;
    WindowRegistry *m_dccWins = nullptr;
    std::unique_ptr<BotEngine> m_bot;
    std::unique_ptr<IdentEngine> m_ident;
    std::unique_ptr<DccEngine> m_dcc;
    std::unique_ptr<ScriptHost> m_scripts;
    std::unique_ptr<ChatLog> m_log;
    std::unique_ptr<StsPolicyStore> m_stsPolicies;   // sts.ini: hosts reached only over TLS
    std::unique_ptr<Ircv3Events> m_ircv3;
    LineTheme m_lineTheme;   // `[DISPLAY] THEME`, as the property "Theme" last changed

    QString m_identStatusShown;
    CtcpReplyLimiter m_ctcpReplies;
    RateLimiter m_loginQueries{LoginQueryBurst, LoginQueryRefillMs};
    // The console line for the current burst past each allowance was written.
    bool m_ctcpFloodNoted = false;
    bool m_loginFloodNoted = false;
    RateLimiter m_newPrivateWindows{NewPrivateWindowBurst, NewPrivateWindowRefillMs};
    bool m_privateWindowsLimited = false;   // the console note for the limit was written
    bool m_channelWindowsLimited = false;   // the same for channel windows
    std::unique_ptr<IgnoreList> m_ignores;
    int m_openOfferQuestions = 0;
};
